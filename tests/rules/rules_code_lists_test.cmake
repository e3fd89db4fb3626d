zq_test(NAME rules_code_lists_test SOURCES rules_code_lists_test.cpp DEPS zq_rules)
