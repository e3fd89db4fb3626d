# The KSA buyer checks (family 12).
zq_test(NAME rules_ksa_buyer_test SOURCES rules_ksa_buyer_test.cpp DEPS zq_rules)
