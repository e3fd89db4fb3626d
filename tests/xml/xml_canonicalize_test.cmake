# libxml2's canonicaliser serves only as the reference the canonical form is compared with.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
zq_test(NAME xml_canonicalize_test SOURCES xml_canonicalize_test.cpp DEPS zq_xml zq_crypto PkgConfig::LIBXML2)
