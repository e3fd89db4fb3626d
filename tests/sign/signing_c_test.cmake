zq_c_test(NAME signing_c_test SOURCES signing_c_test.c)
