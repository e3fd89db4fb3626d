# Invoice signing: the signer's certificate and key, and the signature values.
zq_module(NAME sign
  SOURCES signature_values.cpp invoice_signer.cpp
  DEPS zq_crypto zq_error zq_xml)

# The signing procedure, the signed-invoice record and its reader. A module of its own
# because it stands on the writer, the reader, the QR code and the integrity checks.
zq_module(NAME signing
  SOURCES signing_procedure.cpp signed_invoice.cpp signed_invoice_reader.cpp
  DEPS zq_sign zq_qr zq_validation zq_xml zq_invoice_xml zq_xml_parse zq_invoice zq_text zq_crypto zq_error)
