zq_test(NAME api_decode_test SOURCES api_decode_test.cpp DEPS zq_api)
