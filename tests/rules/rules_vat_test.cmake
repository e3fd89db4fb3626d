zq_test(NAME rules_vat_test SOURCES rules_vat_test.cpp DEPS zq_rules)
