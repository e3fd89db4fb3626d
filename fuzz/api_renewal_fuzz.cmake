# The decoder of answers to credential renewals.
zq_fuzz(NAME api_renewal_fuzz SOURCES api_renewal_fuzz.cpp DEPS zq_api zq_error zq_error_umbrella)
