# The rule run over synthetic tables and over the full table.
zq_test(NAME rules_run_test SOURCES rules_run_test.cpp DEPS zq_rules)
