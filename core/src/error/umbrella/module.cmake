# The umbrella Error over every area's error type: what the C interface turns any failure
# into (code, display text, JSON details). It sits on top of every area.
zq_module(NAME error_umbrella
  SOURCES error.cpp
  DEPS zq_error zq_config zq_decimal zq_csr zq_invoice zq_sign zq_qr zq_invoice_xml zq_xml_parse
       zq_validation zq_api nlohmann_json::nlohmann_json)
