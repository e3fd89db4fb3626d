zq_bench(NAME invoice_xml_bench SOURCES invoice_xml_bench.cpp DEPS zq_invoice_xml zq_signing)
