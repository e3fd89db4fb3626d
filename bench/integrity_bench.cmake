zq_bench(NAME integrity_bench SOURCES integrity_bench.cpp DEPS zq_integrity)
