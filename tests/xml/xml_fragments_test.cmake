zq_test(NAME xml_fragments_test SOURCES xml_fragments_test.cpp support/reference_render.cpp DEPS zq_xml)
