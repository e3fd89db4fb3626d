zq_test(NAME invoice_builder_test SOURCES invoice_builder_test.cpp DEPS zq_invoice)
