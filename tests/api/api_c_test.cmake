# The API C classes through the shared library, against the loopback HTTPS server.
zq_test(NAME api_c_test SOURCES api_c_test.cpp support/tls_test_server.cpp support/loopback_socket.cpp
  DEPS zerqana PkgConfig::LIBSSL PkgConfig::LIBCRYPTO)
