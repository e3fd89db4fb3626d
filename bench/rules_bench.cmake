zq_bench(NAME rules_bench SOURCES rules_bench.cpp DEPS zq_rules PkgConfig::EXPAT)
