# The decoder of answers to credential requests (compliance credentials, and production
# credentials for compliance ones).
zq_fuzz(NAME api_csid_fuzz SOURCES api_csid_fuzz.cpp DEPS zq_api zq_error zq_error_umbrella)
