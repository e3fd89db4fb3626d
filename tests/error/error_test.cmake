zq_test(NAME error_test SOURCES error_test.cpp DEPS zq_error)
