# Reading finalized invoices from XML text and files through the C interface.
zq_c_test(NAME invoice_reader_c_test SOURCES invoice_reader_c_test.c)
