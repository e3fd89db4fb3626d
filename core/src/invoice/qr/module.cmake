# The QR code of a signed invoice: its nine values, the TLV format and its readers.
zq_module(NAME qr
  SOURCES tlv.cpp qr_payload.cpp
  DEPS zq_invoice zq_xml zq_crypto zq_error zq_text)
