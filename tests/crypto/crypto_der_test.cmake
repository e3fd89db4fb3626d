zq_test(NAME crypto_der_test SOURCES crypto_der_test.cpp DEPS zq_crypto)
