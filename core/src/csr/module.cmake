zq_module(NAME csr SOURCES properties.cpp DEPS zq_base)
