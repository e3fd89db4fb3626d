# What every error type shares: Diagnostic, the JSON details helpers, the variant-error
# base, the C error codes and the JSON value that error records carry. Each area's error
# type lives beside its area; the umbrella Error (error/umbrella) sits on top of them all.
zq_module(NAME error
  SOURCES
    details.cpp
    diagnostic.cpp
    json_value.cpp
  DEPS zq_base nlohmann_json::nlohmann_json)
