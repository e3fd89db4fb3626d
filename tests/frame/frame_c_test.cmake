# The C interface frame as a C program sees it, through the shared library.
zq_c_test(NAME frame_c_test SOURCES frame_c_test.c)
# The library loaded and unloaded as a plugin stays loaded; a program of its own, since
# one linked with the library would keep it loaded anyway.
add_executable(dlclose_c_test ${CMAKE_CURRENT_LIST_DIR}/dlclose_c_test.c)
target_include_directories(dlclose_c_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/include)
target_compile_definitions(dlclose_c_test PRIVATE ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
target_link_libraries(dlclose_c_test PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
add_dependencies(dlclose_c_test zerqana)
add_test(NAME dlclose_c_test COMMAND dlclose_c_test $<TARGET_FILE:zerqana>)
# Calls on threads with small stacks (the sizes common.h gives).
zq_c_test(NAME stack_c_test SOURCES stack_c_test.c)
# The heap write buffer wipes the storage it frees (a program of its own: it replaces free).
zq_c_test(NAME wipe_c_test SOURCES wipe_c_test.c)
