zq_test(NAME csr_properties_test SOURCES csr_properties_test.cpp DEPS zq_csr)
