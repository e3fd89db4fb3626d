zq_bench(NAME csr_bench SOURCES csr_bench.cpp DEPS zq_csr)
