# Header-only pieces shared by every module (result.h).
add_library(zq_base INTERFACE)
target_include_directories(zq_base INTERFACE ${CMAKE_SOURCE_DIR}/core/src)
