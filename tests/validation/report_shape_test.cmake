# The report's description in the public header against reports written through the shared
# library; one process, since each process compiles the schema set once.
zq_test(NAME validation_report_shape_test SOURCES report_shape_test.cpp
        DEPS zerqana nlohmann_json::nlohmann_json ONE_PROCESS)
target_compile_definitions(validation_report_shape_test PRIVATE ZQ_XML_HEADER="${CMAKE_SOURCE_DIR}/include/zerqana/xml.h")
