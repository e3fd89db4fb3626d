zq_test(NAME rules_ksa_fields_test SOURCES rules_ksa_fields_test.cpp DEPS zq_rules)
