// The UBL 2.1 invoice writer: turns a FinalizedInvoice into the unsigned invoice text.
//
// That text is the one everything else derives from (the C caller's XML, the invoice
// hash, the signed document, the reader's input), so it is byte-for-byte deterministic:
// the same invoice always gives the same bytes. The document record `InvoiceXml` writes
// the root <Invoice> with its four namespace declarations and its children in a fixed
// order; each UBL structure below it has its own small record (party_xml.h,
// document_reference.h, payment_means.h, allowance_charge.h, tax_total.h,
// legal_monetary_total.h, and the line records). Byte form: helpers.h.
//
// Failures (an InvoiceXmlError; the invoice is only read and no partial text is ever
// returned): a line whose amount plus VAT leaves the decimal range; a value holding a
// character that XML 1.0 cannot carry; a text longer than kMaxDocumentBytes.
//
// Thread safety: pure functions of the invoice; may run on several threads at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/finalized_invoice.h"
#include "invoice/xml/helpers.h"
#include "invoice/xml/invoice_line_tax_total.h"
#include "invoice/xml/invoice_xml_error.h"
#include "invoice/xml/tax_total.h"
#include "result.h"

namespace zerqana::xml {

// The invoice text; `format` absent writes no white space between tags.
Result<std::string, InvoiceXmlError> to_xml_with_format(const invoice::FinalizedInvoice& invoice,
                                                        std::optional<XmlFormat> format);

// The invoice text indented by two spaces: what every caller of the library writes.
Result<std::string, InvoiceXmlError> to_xml(const invoice::FinalizedInvoice& invoice);

// The invoice digest input of that text (canonicalize.h), written directly: the text holds
// no signing structure, so it is the canonical form of the whole text (helpers.h). Fails
// exactly when to_xml fails, with the same error.
// `storage` is where it is written (its capacity is reused; its content is dropped).
Result<std::string, InvoiceXmlError> to_digest_input(const invoice::FinalizedInvoice& invoice,
                                                     std::string storage = {});

// What signing would otherwise load the invoice text to find, recorded as the text is
// written: where the signing structures go (fragments.h puts them in front of the first
// child of their rank or higher) and the values that a reader of the text gets back from the
// elements the QR code and the signing time are made of, exactly as they were written
// (escaping undone, nothing trimmed). A written invoice holds no signing structure, so
// that is all signing reads from it.
struct SigningRecord {
  // Offsets in the text: the start of the root's first child (cbc:ProfileID), where the
  // extensions go, and the start of cac:AccountingSupplierParty, the first child that
  // follows the additional document references, where the QR reference and the signature go.
  std::size_t extensions_at = 0;
  std::size_t references_end = 0;
  std::string issue_date;      // cbc:IssueDate
  std::string issue_time;      // cbc:IssueTime
  std::string seller_name;     // the seller's cbc:RegistrationName
  std::string seller_vat;      // the seller's cbc:CompanyID
  std::string payable_amount;  // cbc:PayableAmount
  std::string tax_amount;      // the first cac:TaxTotal's cbc:TaxAmount
};

// The text, its digest input and the signing record of one invoice.
struct WrittenInvoice {
  std::string text;
  std::string canonical;
  SigningRecord signing;
};

// The text of to_xml, the digest input of to_digest_input and the signing record, in one
// pass. `storage` holds the strings the two texts are written into (their capacity is
// reused; their content is dropped).
Result<WrittenInvoice, InvoiceXmlError> to_xml_and_digest_input(const invoice::FinalizedInvoice& invoice,
                                                                WrittenXml storage = {});

// <cbc:InvoiceTypeCode name="0100000">388</cbc:InvoiceTypeCode>: the name is the
// seven-character transaction code (sub type, then the five flags).
struct InvoiceTypeView {
  std::string name;
  std::string_view code;

  void write(XmlWriter& out) const;
};

// <cbc:Note languageID="..">text</cbc:Note>
struct NoteXml {
  const invoice::InvoiceNote& note;

  void write(XmlWriter& out) const;
};

// <cac:InvoiceLine>: position, quantity with its unit, amount, tax total, item, price.
struct InvoiceLineXml {
  std::string id;  // position in the line list, from 1
  const invoice::LineItem& line;
  InvoiceLineTaxTotalSer tax_total;

  void write(XmlWriter& out, std::string_view currency) const;
};

// The whole document, filled from one invoice.
class InvoiceXml {
 public:
  // The lines' tax totals are summed here, so this is where a line can fail (each line's
  // record is made again as it is written: a large invoice's lines need no list of their own).
  static Result<InvoiceXml, InvoiceXmlError> from_invoice(const invoice::FinalizedInvoice& invoice);

  // Writes the document; with a `signing` record, also fills it in (its offsets are those
  // of the text form).
  void write(XmlWriter& out, SigningRecord* signing = nullptr) const;

 private:
  explicit InvoiceXml(const invoice::FinalizedInvoice& invoice) : invoice_(invoice) {}

  // The VAT rate of the document-level allowance and charge.
  Decimal adjustment_rate() const;

  const invoice::FinalizedInvoice& invoice_;
};

}  // namespace zerqana::xml
