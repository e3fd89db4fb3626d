# The API C classes through the shared library, against the loopback HTTPS server.
zq_test(NAME api_c_test SOURCES api_c_test.cpp support/tls_test_server.cpp support/loopback_socket.cpp
  DEPS zerqana PkgConfig::LIBSSL PkgConfig::LIBCRYPTO)
# Secrets (request headers written as JSON, credential answers, a key's DER) leave no copy in
# memory given back; a binary of its own, since it replaces the global operator new and delete.
zq_test(NAME api_wipe_test SOURCES api_wipe_test.cpp DEPS zerqana)
