zq_bench(NAME qr_bench SOURCES qr_bench.cpp DEPS zq_qr zq_sign)
