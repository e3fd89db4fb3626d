zq_bench(NAME rules_money_bench SOURCES rules_money_bench.cpp DEPS zq_rules)
