# The document, totals and VAT checks against the stylesheets' verdicts.
zq_test(NAME rules_money_samples_test SOURCES rules_money_samples_test.cpp DEPS zq_rules)
zq_use_rule_mutations(rules_money_samples_test)
