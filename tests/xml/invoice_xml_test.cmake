# The UBL writer and the invoice hash. libxml2 serves only as an independent parser and
# canonicaliser that the written documents are checked against; the schema stage checks
# the golden documents against UBL 2.1.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
zq_test(NAME invoice_xml_test SOURCES invoice_xml_test.cpp
  DEPS zq_invoice_xml zq_validation PkgConfig::LIBXML2)
