zq_test(NAME rules_decimal_test SOURCES rules_decimal_test.cpp DEPS zq_rules)

# The number tables also run under a locale with a decimal comma. Machines without one
# installed get de_DE.UTF-8 compiled into the build tree (needs localedef and the locale
# sources of the `locales` package; without them the locale half of the test is skipped).
find_program(ZQ_LOCALEDEF localedef)
if(ZQ_LOCALEDEF AND EXISTS /usr/share/i18n/locales/de_DE)
  set(ZQ_TEST_LOCALE_DIR ${CMAKE_BINARY_DIR}/test-locales)
  set(ZQ_TEST_LOCALE_STAMP ${ZQ_TEST_LOCALE_DIR}/de_DE.stamp)
  add_custom_command(OUTPUT ${ZQ_TEST_LOCALE_STAMP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZQ_TEST_LOCALE_DIR}
    # localedef answers 1 for mere warnings; a real failure only skips the locale tests.
    COMMAND sh -c "'${ZQ_LOCALEDEF}' -c -i de_DE -f UTF-8 '${ZQ_TEST_LOCALE_DIR}/de_DE.UTF-8' >/dev/null 2>&1 || true"
    COMMAND ${CMAKE_COMMAND} -E touch ${ZQ_TEST_LOCALE_STAMP}
    COMMENT "Generating the de_DE.UTF-8 test locale"
    VERBATIM)
  add_custom_target(rules_decimal_test_locale DEPENDS ${ZQ_TEST_LOCALE_STAMP})
  add_dependencies(rules_decimal_test rules_decimal_test_locale)
  target_compile_definitions(rules_decimal_test PRIVATE ZQ_TEST_LOCALE_DIR="${ZQ_TEST_LOCALE_DIR}")
endif()
