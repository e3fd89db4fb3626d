// The reader of finalized invoice documents: the inverse of the UBL writer.
//
// It takes an unsigned invoice document as the writer produced it, or a signed one (the
// signing structures are not looked at), and rebuilds the FinalizedInvoice through a fresh
// InvoiceBuilder, so every check of the builder applies and the VAT groups and totals are
// computed anew rather than taken on trust. Then it compares the amounts the document
// states with the computed ones and fails on the first difference, naming the element.
// Only what the writer writes is read (the signature, the QR reference, the tax currency
// code and every unknown element are ignored), and all of it: the buyer, every text as
// written, the allowance's and the charge's reasons apart, so that any document the writer
// produced reads back and writes again to the same bytes, and so hashes the same. Where a
// single-valued element repeats, the first one counts.
//
// Thread safety: pure functions; the tree is only read.
#pragma once

#include <string_view>

#include "invoice/finalized_invoice.h"
#include "invoice/xml/document.h"
#include "invoice/xml/parse_error.h"
#include "result.h"

namespace zerqana::xml::parse {

// Loads `text` under the standard limits and reads it. A load failure is ParseError::Xml
// carrying the debug form of the XmlError, as in `Limit("XML depth")`.
Result<invoice::FinalizedInvoice, ParseError> parse_finalized_invoice_xml(std::string_view text);

// Reads a tree loaded by the caller (the signed-invoice reader loads its own).
Result<invoice::FinalizedInvoice, ParseError> parse_finalized_invoice_doc(const Document& document);

// read_document_file (document_file.h), then parse_finalized_invoice_xml. A file longer
// than the document limit (or a device that never ends) fails with the same error as an
// oversized text, without being read to its end; an unreadable file or one that is not
// UTF-8 is ParseError::Io with the path.
Result<invoice::FinalizedInvoice, ParseError> parse_finalized_invoice_file(std::string_view path);

}  // namespace zerqana::xml::parse
