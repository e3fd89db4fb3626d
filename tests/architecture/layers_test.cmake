# The module layers drawn in ARCHITECTURE.md hold for every include of core/src and ffi/src,
# and the check refuses a made-up tree that breaks them (tests/fixtures/layers).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${CMAKE_SOURCE_DIR})
add_test(NAME layers_refuses_a_broken_tree
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${ZQ_FIXTURES_DIR}/layers)
set_tests_properties(layers_refuses_a_broken_tree PROPERTIES PASS_REGULAR_EXPRESSION
  "low.h:3: low \\(layer 1\\) includes \"high/high.h\" of high \\(layer 2\\), a higher layer\ncore/src/low/low.h:4: low \\(layer 1\\) includes \"other/other.h\" of other \\(layer 1\\), the same layer\ncheck_layers: 2 include")
