zq_test(NAME rules_cen_document_test SOURCES rules_cen_document_test.cpp DEPS zq_rules)
zq_test(NAME rules_money_samples_test SOURCES rules_money_samples_test.cpp DEPS zq_rules)
