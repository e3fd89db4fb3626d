zq_fuzz(NAME csr_fuzz SOURCES csr_fuzz.cpp DEPS zq_csr)
