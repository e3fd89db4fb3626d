zq_test(NAME result_test SOURCES result_test.cpp DEPS zq_base)
