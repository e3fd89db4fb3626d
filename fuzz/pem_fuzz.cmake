zq_fuzz(NAME pem_fuzz SOURCES pem_fuzz.cpp DEPS zq_crypto)
