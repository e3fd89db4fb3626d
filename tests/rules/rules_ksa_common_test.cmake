zq_test(NAME rules_ksa_common_test SOURCES rules_ksa_common_test.cpp DEPS zq_rules)
