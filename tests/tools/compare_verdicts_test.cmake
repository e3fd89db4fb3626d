# The conformance run's own checks: tools/compare_verdicts.py and tools/conformance.sh fail on
# what they must not let pass.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME ConformanceTools.CompareVerdicts
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/compare_verdicts_test.py)
  add_test(NAME ConformanceTools.LibrarySideFailures
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/conformance_failures_test.sh $<TARGET_FILE:rules_dump>
                   ${CMAKE_CURRENT_BINARY_DIR}/conformance-failures)
endif()
