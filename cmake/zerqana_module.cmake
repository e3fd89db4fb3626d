# Helpers that module, test and benchmark fragments call.
#
#   zq_module(NAME decimal SOURCES decimal.cpp DEPS zq_error PkgConfig::GMP)
#     A static library `zq_<NAME>` from sources relative to the calling fragment.
#     Every module sees core/src on its include path, so includes read "invoice/xml/nav.h".
#   zq_test(NAME decimal_test SOURCES decimal_test.cpp DEPS zq_decimal)
#     A GoogleTest executable, registered with CTest. Tests live in tests/<module>/; a
#     source is found beside the calling fragment first, then under tests/, so shared
#     helpers read "support/tls_test_server.cpp" from any folder. Each case is a CTest test
#     of its own, run in a process of its own; with ONE_PROCESS the whole program is one
#     test instead, for programs whose cases share a costly per-process setup (the schema
#     set each thread compiles once).
#   zq_c_test(NAME frame_c_test SOURCES frame_c_test.c)
#     A C program linked against the shared library through the public header only;
#     registered with CTest, passes when it exits 0. Sources are found as for zq_test.
#   zq_link_closure(zq_signing OUT)
#     OUT: the archive files ($<TARGET_FILE:...>) of a module and of every module it links,
#     directly or through others, for checks of what a module pulls in.
#   zq_bench(NAME decimal_bench SOURCES decimal_bench.cpp DEPS zq_decimal)
#   zq_fuzz(NAME tlv_fuzz SOURCES tlv_fuzz.cpp DEPS zq_qr)
#     A libFuzzer program (clang only, with AddressSanitizer and UBSan, a report of either
#     ending the run) from sources relative to fuzz/.
#     Its modules get coverage only when the whole build is compiled with
#     -fsanitize=fuzzer-no-link, as `make fuzz` does. `make fuzz` builds and runs the program
#     named like each fuzz/<name>.cmake file.

set(ZQ_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/tests/fixtures)

# Sources of a test fragment: absolute, beside the fragment, or relative to tests/.
function(_zq_test_sources out)
  set(srcs)
  foreach(s ${ARGN})
    if(IS_ABSOLUTE ${s})
      list(APPEND srcs ${s})
    elseif(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${s})
      list(APPEND srcs ${CMAKE_CURRENT_LIST_DIR}/${s})
    else()
      list(APPEND srcs ${CMAKE_SOURCE_DIR}/tests/${s})
    endif()
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(zq_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(srcs)
  foreach(s ${M_SOURCES})
    list(APPEND srcs ${CMAKE_CURRENT_LIST_DIR}/${s})
  endforeach()
  add_library(zq_${M_NAME} STATIC ${srcs})
  target_include_directories(zq_${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/core/src)
  target_link_libraries(zq_${M_NAME} PUBLIC ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY ZQ_MODULES zq_${M_NAME})
endfunction()

function(zq_test)
  cmake_parse_arguments(T "ONE_PROCESS" "NAME" "SOURCES;DEPS" ${ARGN})
  _zq_test_sources(srcs ${T_SOURCES})
  add_executable(${T_NAME} ${srcs})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/core/src)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
  if(T_ONE_PROCESS)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "ZQ_FIXTURES_DIR=${ZQ_FIXTURES_DIR}")
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "ZQ_FIXTURES_DIR=${ZQ_FIXTURES_DIR}")
  endif()
endfunction()

function(zq_c_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;DEPS" ${ARGN})
  _zq_test_sources(srcs ${T_SOURCES})
  add_executable(${T_NAME} ${srcs})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE zerqana ${T_DEPS})
  target_compile_definitions(${T_NAME} PRIVATE ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
endfunction()

function(_zq_collect_modules target seen_var)
  set(seen ${${seen_var}})
  if(NOT TARGET ${target} OR ${target} IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  if(deps)
    foreach(d ${deps})
      _zq_collect_modules(${d} seen)
    endforeach()
  endif()
  set(${seen_var} ${seen} PARENT_SCOPE)
endfunction()

function(zq_link_closure target out)
  set(seen)
  _zq_collect_modules(${target} seen)
  set(files)
  foreach(t ${seen})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND files $<TARGET_FILE:${t}>)
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(zq_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(srcs)
  foreach(s ${B_SOURCES})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/bench/${s})
  endforeach()
  add_executable(${B_NAME} ${srcs})
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/core/src)
  target_link_libraries(${B_NAME} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${B_NAME} PRIVATE ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
  set_property(GLOBAL APPEND PROPERTY ZQ_BENCHES ${B_NAME})
endfunction()

function(zq_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(srcs)
  foreach(s ${F_SOURCES})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/fuzz/${s})
  endforeach()
  add_executable(${F_NAME} ${srcs})
  target_include_directories(${F_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/core/src)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPS})
endfunction()

# `run_benchmarks` runs every program registered with zq_bench, one after the other.
# Benchmarks register themselves while the fragments are read, so the target is made once
# the whole project has been read (deferred to the end of the top-level directory).
function(_zq_add_run_benchmarks)
  get_property(benches GLOBAL PROPERTY ZQ_BENCHES)
  set(commands)
  foreach(b ${benches})
    list(APPEND commands COMMAND ${b})
  endforeach()
  if(NOT commands)
    set(commands COMMAND ${CMAKE_COMMAND} -E echo "no benchmarks registered (configure with -DZERQANA_BENCH=ON)")
  endif()
  add_custom_target(run_benchmarks ${commands} USES_TERMINAL VERBATIM)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zq_add_run_benchmarks)

# The mutations of the authority's samples whose rule verdicts are kept in
# tests/fixtures/conformance/mutations.verdicts, written once per build tree by
# tools/mutate_samples.py (the same documents every time) and shared by every test that
# compares rules with those verdicts; the test finds them at ZQ_RULE_MUTATIONS_DIR. Without
# Python 3 the target gets nothing and its mutation half is left out.
function(zq_use_rule_mutations target)
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT Python3_Interpreter_FOUND)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/rule-mutations)
  if(NOT TARGET rule_mutations)
    add_custom_command(OUTPUT ${dir}/index.txt
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/mutate_samples.py ${dir}
              --now 2025-01-01T00:00:00Z
      DEPENDS ${CMAKE_SOURCE_DIR}/tools/mutate_samples.py
      COMMENT "Writing the mutated samples"
      VERBATIM)
    add_custom_target(rule_mutations DEPENDS ${dir}/index.txt)
  endif()
  add_dependencies(${target} rule_mutations)
  target_compile_definitions(${target} PRIVATE ZQ_RULE_MUTATIONS_DIR="${dir}")
endfunction()
