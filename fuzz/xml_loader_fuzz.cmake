zq_fuzz(NAME xml_loader_fuzz SOURCES xml_loader_fuzz.cpp DEPS zq_xml)
