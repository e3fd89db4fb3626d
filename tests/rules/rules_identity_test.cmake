zq_test(NAME rules_identity_test SOURCES rules_identity_test.cpp DEPS zq_rules)
