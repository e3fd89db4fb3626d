# Proxy rules of the API client through loopback CONNECT proxies; a binary of its own, since
# it sets the proxy variables of the process.
zq_test(NAME api_proxy_test SOURCES api_proxy_test.cpp support/connect_proxy.cpp support/tls_test_server.cpp support/loopback_socket.cpp
  DEPS zq_api PkgConfig::LIBSSL PkgConfig::LIBCRYPTO)
