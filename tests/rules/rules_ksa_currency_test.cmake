# KSA currency checks (family 17): currency codes and currencyID attributes, the charge
# indicator's form, non-negative amounts and the tax exchange rate.
zq_test(NAME rules_ksa_currency_test SOURCES rules_ksa_currency_test.cpp DEPS zq_rules)
