# Blocking calls and the worker-thread counter. The shared library hides the core, so the
# C classes are compiled into the test with every core module.
zq_test(NAME api_worker_test SOURCES api_worker_test.cpp support/signed_invoices.cpp
  DEPS ${ZQ_MODULES} PkgConfig::LIBCRYPTO)
target_sources(api_worker_test PRIVATE ${ZQ_FFI_SOURCES})
target_include_directories(api_worker_test PRIVATE ${CMAKE_SOURCE_DIR}/ffi/src ${CMAKE_SOURCE_DIR}/include)
