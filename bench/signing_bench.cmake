zq_bench(NAME signing_bench SOURCES signing_bench.cpp DEPS zq_signing zq_invoice_xml zq_invoice)
