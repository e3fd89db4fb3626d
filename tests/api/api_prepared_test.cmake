zq_test(NAME api_prepared_test SOURCES api_prepared_test.cpp DEPS zq_api)
