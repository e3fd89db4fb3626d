zq_test(NAME csr_request_test SOURCES csr_request_test.cpp DEPS zq_csr)
