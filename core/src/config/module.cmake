# The authority's target environments and the error of an unknown environment name.
zq_module(NAME config SOURCES environment_error.cpp DEPS zq_base zq_error nlohmann_json::nlohmann_json)
