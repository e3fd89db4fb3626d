zq_test(NAME crypto_sign_test SOURCES crypto_sign_test.cpp DEPS zq_sign zq_crypto)
