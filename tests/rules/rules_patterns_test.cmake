zq_test(NAME rules_patterns_test SOURCES rules_patterns_test.cpp DEPS zq_rules)
