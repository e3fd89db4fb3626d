zq_test(NAME xml_edit_test SOURCES xml_edit_test.cpp DEPS zq_xml)
