# A binary of its own: it replaces malloc to count the large blocks a call takes.
zq_test(NAME kept_memory_test SOURCES kept_memory_test.cpp DEPS zq_signing zq_validation zq_invoice_xml zq_xml zq_crypto zq_invoice zerqana ONE_PROCESS)
