zq_test(NAME csr_settings_test SOURCES csr_settings_test.cpp DEPS zq_csr)
