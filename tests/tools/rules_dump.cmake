# The library's rule verdicts in the oracle's format, for tools/conformance.sh.
add_executable(rules_dump ${CMAKE_CURRENT_LIST_DIR}/rules_dump.cpp)
target_include_directories(rules_dump PRIVATE ${CMAKE_SOURCE_DIR}/core/src)
target_link_libraries(rules_dump PRIVATE zq_rules)
