zq_test(NAME rules_decimal_test SOURCES rules_decimal_test.cpp DEPS zq_rules)

# The number tables also run under a locale with a decimal comma.
include(${CMAKE_SOURCE_DIR}/tests/support/test_locale.cmake)
zq_use_test_locale(rules_decimal_test)
