zq_fuzz(NAME der_fuzz SOURCES der_fuzz.cpp DEPS zq_crypto)
