# The public read-back and signing path, through the C interface: the fuzz program carries
# the C layer's sources itself (the shared library is not built with the sanitizers).
zq_fuzz(NAME signed_read_fuzz SOURCES signed_read_fuzz.cpp DEPS ${ZQ_MODULES})
target_sources(signed_read_fuzz PRIVATE ${ZQ_FFI_SOURCES})
target_include_directories(signed_read_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/ffi/src)
target_compile_definitions(signed_read_fuzz PRIVATE ZERQANA_BUILDING=1 ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
