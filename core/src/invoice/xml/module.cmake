# The XML layer: bounded loader over Expat, navigation, byte edits and the invoice
# digest input (Canonical XML 1.1 over the loaded tree).
zq_module(NAME xml
  SOURCES document.cpp lexical.cpp nav.cpp edit.cpp canonicalize.cpp
    fragments.cpp signed_properties.cpp
  DEPS zq_base PkgConfig::EXPAT)

# The UBL invoice writer and its error.
zq_module(NAME invoice_xml
  SOURCES helpers.cpp tax_total.cpp allowance_charge.cpp payment_means.cpp legal_monetary_total.cpp
          invoice_line_price.cpp invoice_line_tax_total.cpp invoice_item.cpp party_xml.cpp
          document_reference.cpp invoice_xml.cpp invoice_xml_error.cpp signature_room.cpp
  DEPS zq_xml zq_invoice zq_crypto zq_error zq_text nlohmann_json::nlohmann_json)
