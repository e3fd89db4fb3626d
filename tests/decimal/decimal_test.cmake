# The differential tests check Decimal against GMP's exact rationals (C++ interface).
if(NOT TARGET PkgConfig::GMPXX)
  pkg_check_modules(GMPXX REQUIRED IMPORTED_TARGET gmpxx)
endif()
zq_test(NAME decimal_test SOURCES decimal_test.cpp DEPS zq_decimal PkgConfig::GMPXX PkgConfig::GMP)
