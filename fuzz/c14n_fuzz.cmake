# The canonical form and the invoice digest input compared with libxml2's Canonical XML 1.1,
# which serves only as the reference here.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
zq_fuzz(NAME c14n_fuzz SOURCES c14n_fuzz.cpp DEPS zq_xml PkgConfig::LIBXML2)
