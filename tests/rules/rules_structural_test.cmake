# The structural rules (families 0 to 6) and their shared predicates.
zq_test(NAME rules_structural_test SOURCES rules_structural_test.cpp DEPS zq_rules)
