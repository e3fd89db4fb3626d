zq_test(NAME rules_totals_test SOURCES rules_totals_test.cpp DEPS zq_rules)
