zq_test(NAME parser_memory_test SOURCES parser_memory_test.cpp DEPS zq_validation)
