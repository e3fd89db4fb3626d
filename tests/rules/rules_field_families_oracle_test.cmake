zq_test(NAME rules_field_families_oracle_test SOURCES rules_field_families_oracle_test.cpp DEPS zq_rules)

# The mutations of the authority's samples whose verdicts are kept in the fixtures; the
# script writes the same documents every time.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(ZQ_FIELD_RULES_MUTATIONS_DIR ${CMAKE_BINARY_DIR}/field-rules-mutations)
  add_custom_command(OUTPUT ${ZQ_FIELD_RULES_MUTATIONS_DIR}/index.txt
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mutate_samples.py ${ZQ_FIELD_RULES_MUTATIONS_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/mutate_samples.py
    COMMENT "Writing the mutated samples of the rule oracle"
    VERBATIM)
  add_custom_target(rules_field_families_mutations DEPENDS ${ZQ_FIELD_RULES_MUTATIONS_DIR}/index.txt)
  add_dependencies(rules_field_families_oracle_test rules_field_families_mutations)
  target_compile_definitions(rules_field_families_oracle_test PRIVATE
    ZQ_MUTATIONS_DIR="${ZQ_FIELD_RULES_MUTATIONS_DIR}")
endif()
