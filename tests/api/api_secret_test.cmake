zq_test(NAME api_secret_test SOURCES api_secret_test.cpp DEPS zq_api)
