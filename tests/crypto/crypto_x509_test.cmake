zq_test(NAME crypto_x509_test SOURCES crypto_x509_test.cpp DEPS zq_crypto)
