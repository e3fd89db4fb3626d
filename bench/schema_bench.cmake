zq_bench(NAME schema_bench SOURCES schema_bench.cpp DEPS zq_validation)
