zq_bench(NAME hash_bench SOURCES hash_bench.cpp DEPS zq_signing zq_integrity PkgConfig::EXPAT)
