zq_bench(NAME invoice_bench SOURCES invoice_bench.cpp DEPS zq_invoice)
