# The rule table against the authority's compiled rule files (tests/fixtures/rules/).
zq_test(NAME rules_table_test SOURCES rules_table_test.cpp DEPS zq_rules)

# The table's compile-time checks stay within the constant-evaluation bounds of every
# compiler of the project, clang's (which builds the fuzz programs) too.
find_program(ZQ_CLANGXX clang++)
if(ZQ_CLANGXX)
  add_test(NAME rules_table_clang
    COMMAND ${ZQ_CLANGXX} -std=c++20 -fsyntax-only -I${CMAKE_SOURCE_DIR}/core/src
            ${CMAKE_SOURCE_DIR}/core/src/invoice/validation/business_rules/rule_table.cpp)
endif()
