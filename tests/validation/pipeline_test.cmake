# One process for all cases: each process compiles the schema set once per thread.
zq_test(NAME validation_pipeline_test SOURCES pipeline_test.cpp DEPS zq_validation ONE_PROCESS)
