# The API C classes through the shared library, against the loopback HTTPS server.
zq_test(NAME api_c_test SOURCES api_c_test.cpp support/tls_test_server.cpp support/loopback_socket.cpp
  DEPS zerqana PkgConfig::LIBSSL PkgConfig::LIBCRYPTO)
# Secrets (request headers written as JSON, credential answers, a key's DER) leave no copy in
# memory given back; a binary of its own, since it replaces the global operator new and delete.
zq_test(NAME api_wipe_test SOURCES api_wipe_test.cpp DEPS zerqana)
# An API call from an exit handler registered before the library's first call; a program
# with its own main, as the process must not start OpenSSL before the library does.
zq_test(NAME api_late_calls_test SOURCES api_late_calls_test.cpp support/tls_test_server.cpp
  support/loopback_socket.cpp DEPS zerqana PkgConfig::LIBSSL PkgConfig::LIBCRYPTO ONE_PROCESS)
# The same with a schema validation as the process's first call.
add_test(NAME api_late_calls_after_validation_test COMMAND api_late_calls_test validate-first)
set_tests_properties(api_late_calls_test api_late_calls_after_validation_test PROPERTIES TIMEOUT 120
  ENVIRONMENT "ZQ_FIXTURES_DIR=${ZQ_FIXTURES_DIR}")
