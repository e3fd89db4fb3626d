# The rule run, its table, Facts and the structural rules (sources in tests/rules/).
zq_test(NAME rules_run_test SOURCES rules/rule_run_test.cpp DEPS zq_rules)
zq_test(NAME rules_structural_test SOURCES rules/structural_test.cpp DEPS zq_rules)
zq_test(NAME rules_facts_test SOURCES rules/facts_test.cpp DEPS zq_rules)
zq_test(NAME rules_table_test SOURCES rules/rule_table_test.cpp DEPS zq_rules)
