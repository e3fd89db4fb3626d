# The KSA buyer, allowance and charge, and exemption checks against the stylesheets' verdicts.
zq_test(NAME rules_ksa_buyer_adjustments_exemptions_oracle_test
        SOURCES rules_ksa_buyer_adjustments_exemptions_oracle_test.cpp DEPS zq_rules)
zq_use_rule_mutations(rules_ksa_buyer_adjustments_exemptions_oracle_test)
