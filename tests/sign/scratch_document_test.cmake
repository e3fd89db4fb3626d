# The per-thread trees that signing loads into.
zq_test(NAME scratch_document_test SOURCES scratch_document_test.cpp DEPS zq_sign zq_xml)
