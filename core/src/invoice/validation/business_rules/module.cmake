# Business rules: the rule engine's failure kinds, XML white space, and the exact decimal
# and xs:double number layer (GMP integers under the decimals).
zq_module(NAME rules
  SOURCES
    big_int.cpp
    decimal.cpp
    failure.cpp
    number_text.cpp
    whitespace.cpp
  DEPS zq_base PkgConfig::GMP)
