# The C classes' sources are hidden in the shared library, so this test compiles them in.
zq_test(NAME invoice_ffi_test SOURCES invoice_ffi_test.cpp ${CMAKE_SOURCE_DIR}/ffi/src/invoice.cpp ${CMAKE_SOURCE_DIR}/ffi/src/common.cpp
        DEPS zq_invoice zq_error)
target_include_directories(invoice_ffi_test PRIVATE ${CMAKE_SOURCE_DIR}/ffi/src ${CMAKE_SOURCE_DIR}/include)
