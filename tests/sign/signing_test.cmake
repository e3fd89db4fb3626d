zq_test(NAME signing_test SOURCES signing_test.cpp DEPS zq_signing zq_validation zq_invoice_xml zq_xml zq_crypto zq_invoice)
