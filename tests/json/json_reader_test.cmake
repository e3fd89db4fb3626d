zq_test(NAME json_reader_test SOURCES json_reader_test.cpp DEPS zq_json)

# The reader is standard C++ that every compiler of the project takes, clang (which builds
# the fuzz programs) too: no class is used as a member type while it is still incomplete.
find_program(ZQ_CLANGXX clang++)
if(ZQ_CLANGXX)
  add_test(NAME json_reader_clang
    COMMAND ${ZQ_CLANGXX} -std=c++20 -fsyntax-only -I${CMAKE_SOURCE_DIR}/core/src
            ${CMAKE_SOURCE_DIR}/core/src/json/reader.cpp)
endif()
