zq_bench(NAME rules_view_bench SOURCES rules_view_bench.cpp DEPS zq_rules PkgConfig::EXPAT)
