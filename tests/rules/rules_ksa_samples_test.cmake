# The currency, date, prepayment and arithmetic families over the authority's samples,
# compared with the authority's own verdicts.
zq_test(NAME rules_ksa_samples_test SOURCES rules_ksa_samples_test.cpp DEPS zq_rules)
