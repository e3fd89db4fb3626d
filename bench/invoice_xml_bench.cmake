zq_bench(NAME invoice_xml_bench SOURCES invoice_xml_bench.cpp DEPS zerqana zq_invoice_xml zq_signing zq_crypto)
