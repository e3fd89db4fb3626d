# The rule table against the authority's compiled rule files (tests/fixtures/rules/).
zq_test(NAME rules_table_test SOURCES rules_table_test.cpp DEPS zq_rules)
