zq_bench(NAME rules_patterns_bench SOURCES rules_patterns_bench.cpp DEPS zq_rules)
