zq_test(NAME xml_lexical_test SOURCES xml_lexical_test.cpp DEPS zq_xml)
