# Invoices made by the builder, written, read back and written again.
zq_test(NAME xml_reader_roundtrip_test SOURCES xml_reader_roundtrip_test.cpp DEPS zq_xml_parse zq_invoice_xml)
