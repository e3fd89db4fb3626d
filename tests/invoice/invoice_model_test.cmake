zq_test(NAME invoice_model_test SOURCES invoice_model_test.cpp DEPS zq_invoice)
