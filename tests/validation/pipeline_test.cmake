zq_test(NAME validation_pipeline_test SOURCES pipeline_test.cpp DEPS zq_validation)
