# KSA date checks (family 18), the date and time parsers under them, and the shared
# calendar.
zq_test(NAME rules_ksa_dates_test SOURCES rules_ksa_dates_test.cpp DEPS zq_rules)
