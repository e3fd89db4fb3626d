# The frame's internal helpers are hidden in the shared library, so this test compiles
# them in directly.
zq_test(NAME frame_test SOURCES frame_test.cpp ${CMAKE_SOURCE_DIR}/ffi/src/common.cpp DEPS zq_error_umbrella)
target_include_directories(frame_test PRIVATE ${CMAKE_SOURCE_DIR}/ffi/src ${CMAKE_SOURCE_DIR}/include)

# The public headers compile as strict C99 and as C++, and the shared library exports
# nothing but zerqana_* functions.
add_test(NAME frame_public_header
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_public_header.sh
          ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${CMAKE_SOURCE_DIR}/include)
add_test(NAME frame_exported_symbols
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_exported_symbols.sh $<TARGET_FILE:zerqana>)
add_test(NAME frame_exports_called_by_tests
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_exports_called.sh $<TARGET_FILE:zerqana> ${CMAKE_SOURCE_DIR}/tests)
# Memory exhaustion through the C interface; a binary of its own, since it replaces the
# global allocation functions.
zq_test(NAME oom_test SOURCES oom_test.cpp DEPS zerqana)
# Whole-file reads under signals and error texts under a host locale.
zq_test(NAME system_io_test SOURCES system_io_test.cpp DEPS zq_base)
include(${CMAKE_SOURCE_DIR}/tests/support/test_locale.cmake)
zq_use_test_locale(system_io_test)
# Nothing of the library is destroyed at exit, so that a host's exit handlers may call it, and
# no thread_local object has a destructor (one made late in a thread's end would never run).
add_test(NAME frame_no_exit_destructors
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_no_exit_destructors.sh $<TARGET_FILE:zerqana>)
