# The QR code of a signed invoice: its nine values, the TLV format, its readers and its
# error.
zq_module(NAME qr
  SOURCES tlv.cpp qr_payload.cpp qr_error.cpp
  DEPS zq_invoice zq_xml zq_crypto zq_error zq_text nlohmann_json::nlohmann_json)
