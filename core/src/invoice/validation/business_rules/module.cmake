# Business rules: the rule engine's failure kinds, XML white space, the exact decimal
# and xs:double number layer (GMP integers under the decimals), and the element view
# that every rule reads (over the bounded XML loader).
zq_module(NAME rules
  SOURCES
    big_int.cpp
    decimal.cpp
    failure.cpp
    number_text.cpp
    whitespace.cpp
    xml.cpp
  DEPS zq_base zq_xml PkgConfig::GMP)
