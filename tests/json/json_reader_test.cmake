zq_test(NAME json_reader_test SOURCES json_reader_test.cpp DEPS zq_json)
