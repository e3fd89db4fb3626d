zq_test(NAME xml_nav_test SOURCES xml_nav_test.cpp DEPS zq_xml)
