# Exact decimal numbers of the invoice model.
zq_module(NAME decimal SOURCES decimal.cpp DEPS zq_base)
