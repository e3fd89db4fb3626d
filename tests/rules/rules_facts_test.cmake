# Facts (shared operations, once-per-run values, the typed memo) and the context helpers.
zq_test(NAME rules_facts_test SOURCES rules_facts_test.cpp DEPS zq_rules)
