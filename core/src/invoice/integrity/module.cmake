# Integrity checks of a signed invoice: the findings they report into, the access layer,
# the signature and QR checks and the signing post-condition. Built on the XML layer, the
# crypto primitives, the QR code and the exact decimals; never on the schema validator, so
# signing (which re-verifies its output) links no Xerces-C.
zq_module(NAME integrity
  SOURCES findings.cpp access.cpp digests.cpp signature.cpp qr.cpp postcondition.cpp
  DEPS zq_base zq_error zq_xml zq_crypto zq_qr zq_text zq_rules)
