# The document, totals and VAT checks against the stylesheets' verdicts.
zq_test(NAME rules_money_samples_test SOURCES rules_money_samples_test.cpp DEPS zq_rules)

# The mutated samples the stylesheets' verdicts were taken on, written by the same script
# into the build tree (Python 3 only; without it the mutation half is left out).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(ZQ_RULE_MUTATIONS_DIR ${CMAKE_BINARY_DIR}/rule-mutations)
  add_custom_command(OUTPUT ${ZQ_RULE_MUTATIONS_DIR}/index.txt
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mutate_samples.py ${ZQ_RULE_MUTATIONS_DIR}
            --now 2025-01-01T00:00:00Z
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/mutate_samples.py
    COMMENT "Writing the mutated samples"
    VERBATIM)
  add_custom_target(rules_money_mutations DEPENDS ${ZQ_RULE_MUTATIONS_DIR}/index.txt)
  add_dependencies(rules_money_samples_test rules_money_mutations)
  target_compile_definitions(rules_money_samples_test PRIVATE ZQ_RULE_MUTATIONS_DIR="${ZQ_RULE_MUTATIONS_DIR}")
endif()
