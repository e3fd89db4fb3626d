# The reader of finalized invoice documents: field readers and the reader that rebuilds a
# FinalizedInvoice through the invoice builder.
zq_module(NAME xml_parse
  SOURCES field_readers.cpp invoice_fields.cpp finalized_reader.cpp document_file.cpp
  DEPS zq_xml zq_invoice zq_error zq_decimal zq_text)
