zq_test(NAME crypto_ecdsa_test SOURCES crypto_ecdsa_test.cpp DEPS zq_crypto)
