zq_test(NAME schema_table_test SOURCES schema_table_test.cpp DEPS zq_validation)
