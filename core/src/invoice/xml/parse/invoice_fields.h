// The readers of the grouped fields of an invoice document: the seller and its address,
// the invoice type with its billing reference, the document VAT category and the lines.
//
// Each reader starts from the invoice root (nav::Element::invoice) and walks with the
// navigation functions, so an element missing anywhere on a path is simply no value; the
// reader then decides whether that is a ParseError::MissingField. Reads happen in a fixed
// order and the first failure is returned, so a document with several faults always
// reports the same one. Names, streets, cities, districts and line descriptions are kept
// exactly as written (only refused when blank); every other text is trimmed.
//
// Thread safety: pure functions over a read-only tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoice/invoice_type.h"
#include "invoice/line_item.h"
#include "invoice/party.h"
#include "invoice/vat_category.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/parse/parse_error.h"
#include "result.h"

namespace zerqana::xml::parse {

// Length of the invoice transaction code ("0100000").
inline constexpr std::size_t kTransactionCodeLength = 7;
// The reason a credit or debit note gets when its document states none.
inline constexpr std::string_view kDefaultAdjustmentReason = "Adjustment";

// The seller (cac:AccountingSupplierParty / cac:Party): name, VAT number, other id with its
// scheme, then the address; an unusable VAT number is ParseError::Invoice.
Result<invoice::Seller, ParseError> parse_seller(const nav::Element& root);

// The seller's cac:PostalAddress.
Result<invoice::Address, ParseError> parse_address(const nav::Element& root);

// The kind and sub-type of the document from its transaction code (the trimmed "name"
// attribute of cbc:InvoiceTypeCode) and its trimmed type code. A credit or debit note
// needs `original`; its reason is `reason` when not blank, else "Adjustment". For the
// other kinds `original` and `reason` are dropped.
Result<invoice::InvoiceType, ParseError> parse_invoice_type(std::string_view transaction_code,
                                                            std::string_view type_code,
                                                            std::optional<invoice::OriginalInvoiceRef> original,
                                                            std::string reason);

// cac:BillingReference / cac:InvoiceDocumentReference: id (required), uuid and issue date.
Result<invoice::OriginalInvoiceRef, ParseError> parse_original_ref(const nav::Element& root);

// The category letter of the first line's cac:ClassifiedTaxCategory.
Result<invoice::VatCategory, ParseError> parse_vat_category(const nav::Element& root);

// Every cac:InvoiceLine, in document order, with its amounts checked against each other.
Result<std::vector<invoice::LineItem>, ParseError> parse_line_items(const nav::Element& root);

}  // namespace zerqana::xml::parse
