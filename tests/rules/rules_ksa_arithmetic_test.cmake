# KSA arithmetic checks (family 20): line amounts with VAT, VAT totals in two currencies,
# allowance percentages and line net amounts.
zq_test(NAME rules_ksa_arithmetic_test SOURCES rules_ksa_arithmetic_test.cpp DEPS zq_rules)
