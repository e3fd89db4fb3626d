# The KSA exemption checks (family 16).
zq_test(NAME rules_ksa_exemptions_test SOURCES rules_ksa_exemptions_test.cpp DEPS zq_rules)
