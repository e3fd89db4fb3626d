# The reader of finalized invoice documents: field readers, edge cases of whole documents,
# bounded file reading and the authority's signed samples.
zq_test(NAME xml_reader_test SOURCES xml_reader_test.cpp DEPS zq_xml_parse)
