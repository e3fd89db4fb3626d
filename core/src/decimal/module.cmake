# Exact decimal numbers of the invoice model, and their error's code and details.
zq_module(NAME decimal SOURCES decimal.cpp decimal_error.cpp DEPS zq_base zq_error nlohmann_json::nlohmann_json)
