# Invoice signing: the signer's certificate and key, the signature values and the signing
# error.
zq_module(NAME sign
  SOURCES signature_values.cpp signature_template.cpp invoice_signer.cpp signing_error.cpp
  DEPS zq_crypto zq_error zq_xml zq_integrity zq_invoice zq_invoice_xml zq_qr nlohmann_json::nlohmann_json)

# The signing procedure, the invoice hash of a finalized invoice, the signed-invoice record
# and its reader. A module of its own because it stands on the writer, the reader, the QR
# code and the integrity checks (never on the schema stage: tests/sign/check_signing_links.sh
# keeps Xerces-C out of it).
zq_module(NAME signing
  SOURCES signing_procedure.cpp invoice_hash.cpp signed_invoice.cpp signed_invoice_reader.cpp
  DEPS zq_sign zq_qr zq_integrity zq_xml zq_invoice_xml zq_xml_parse zq_invoice zq_text zq_crypto zq_error)
