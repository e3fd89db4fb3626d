# The element view; libxml2 serves only as the reference parser and XPath engine.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
zq_test(NAME rules_xml_view_test SOURCES rules_xml_view_test.cpp DEPS zq_rules zq_xml PkgConfig::LIBXML2)
