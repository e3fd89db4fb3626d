# The invoice builder through the shared library and its public C header.
zq_c_test(NAME invoice_c_test SOURCES invoice_c_test.c)
