# Invoice submissions through the shared library, with signed invoices the library made,
# against the loopback HTTPS server.
zq_test(NAME api_invoice_c_test SOURCES api_invoice_c_test.cpp support/signed_invoices.cpp
  support/tls_test_server.cpp support/loopback_socket.cpp DEPS zerqana PkgConfig::LIBSSL PkgConfig::LIBCRYPTO)
