# KSA prepayment checks (family 19): prepaid totals, prepayment lines, their references,
# categories and rates.
zq_test(NAME rules_ksa_prepayment_test SOURCES rules_ksa_prepayment_test.cpp DEPS zq_rules)
