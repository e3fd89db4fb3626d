# The named numbers of the public header (kinds, sub types, flags, VAT categories,
# environments, error codes) against what the library does with them.
zq_c_test(NAME names_c_test SOURCES names_c_test.c)
