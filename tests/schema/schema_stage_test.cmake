# One process for all cases: each process compiles the schema set once per thread.
zq_test(NAME schema_stage_test SOURCES schema_stage_test.cpp DEPS zq_validation ONE_PROCESS)
