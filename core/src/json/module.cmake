# The strict JSON reader: a value tree with member order, exact number kinds, a nesting
# limit and positioned errors, for modules that decode JSON into their own records.
zq_module(NAME json
  SOURCES reader.cpp
  DEPS zq_base nlohmann_json::nlohmann_json)
