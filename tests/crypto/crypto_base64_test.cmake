zq_test(NAME crypto_base64_test SOURCES crypto_base64_test.cpp DEPS zq_crypto)
