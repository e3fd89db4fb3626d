# The umbrella error, its codes, display texts and JSON details, and the display and
# details code of the error types that the other folders declare.
zq_module(NAME error
  SOURCES
    csr_error.cpp
    details.cpp
    diagnostic.cpp
    error.cpp
    invoice_error.cpp
    parse_error.cpp
    qr_error.cpp
    signing_error.cpp
    xml_validation_error.cpp
    zatca_error.cpp
    zatca_validation_error.cpp
  DEPS zq_decimal nlohmann_json::nlohmann_json)
