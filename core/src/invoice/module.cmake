# The invoice model: records, value types that check themselves, the builder with its
# totals, and the date/time helpers they share.
zq_module(NAME invoice
  SOURCES datetime.cpp country_code.cpp currency_code.cpp timestamp.cpp
          party.cpp flags.cpp builder.cpp
  DEPS zq_base zq_decimal zq_error zq_text)
