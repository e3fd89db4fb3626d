zq_bench(NAME crypto_bench SOURCES crypto_bench.cpp DEPS zq_sign zq_crypto)
