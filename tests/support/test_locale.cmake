# A locale other than C for the tests that must not follow the host's locale. Machines
# without de_DE.UTF-8 installed get it compiled into the build tree (needs localedef and
# the locale sources of the `locales` package; without them the locale tests are skipped).
# Tests that want it: include this file, then zq_use_test_locale(<target>).
include_guard(GLOBAL)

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
  add_custom_target(zq_test_locale DEPENDS ${ZQ_TEST_LOCALE_STAMP})
endif()

function(zq_use_test_locale target)
  if(TARGET zq_test_locale)
    add_dependencies(${target} zq_test_locale)
    target_compile_definitions(${target} PRIVATE ZQ_TEST_LOCALE_DIR="${ZQ_TEST_LOCALE_DIR}")
  endif()
endfunction()
