# The API client against a loopback HTTPS server built on OpenSSL (tests/support).
zq_test(NAME api_transport_test SOURCES api_transport_test.cpp support/tls_test_server.cpp support/loopback_socket.cpp
  DEPS zq_api PkgConfig::LIBSSL PkgConfig::LIBCRYPTO PkgConfig::CURL)
