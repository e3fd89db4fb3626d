# The C class Xml's report writer is hidden in the shared library, so this test compiles the
# class and the frame in directly.
zq_test(NAME xml_report_write_test
        SOURCES xml_report_write_test.cpp ${CMAKE_SOURCE_DIR}/ffi/src/xml.cpp ${CMAKE_SOURCE_DIR}/ffi/src/common.cpp
        DEPS zq_validation zq_sign zq_error_umbrella)
target_include_directories(xml_report_write_test PRIVATE ${CMAKE_SOURCE_DIR}/ffi/src ${CMAKE_SOURCE_DIR}/include)
