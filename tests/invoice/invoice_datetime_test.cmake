zq_test(NAME invoice_datetime_test SOURCES invoice_datetime_test.cpp DEPS zq_invoice)
