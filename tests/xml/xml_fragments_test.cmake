zq_test(NAME xml_fragments_test SOURCES xml_fragments_test.cpp DEPS zq_xml)
