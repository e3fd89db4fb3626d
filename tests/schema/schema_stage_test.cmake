zq_test(NAME schema_stage_test SOURCES schema_stage_test.cpp DEPS zq_validation)
