# The KSA allowance and charge checks (family 15).
zq_test(NAME rules_ksa_adjustments_test SOURCES rules_ksa_adjustments_test.cpp DEPS zq_rules)
