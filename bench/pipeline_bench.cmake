zq_bench(NAME pipeline_bench SOURCES pipeline_bench.cpp DEPS zq_validation zq_integrity zq_rules)
