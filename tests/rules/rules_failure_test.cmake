zq_test(NAME rules_failure_test SOURCES rules_failure_test.cpp DEPS zq_rules)
