# The C class Xml through the shared library and its public C header.
zq_c_test(NAME xml_c_test SOURCES xml_c_test.c)
