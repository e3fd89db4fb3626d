// The readers of the grouped fields of an invoice document: the seller and its address,
// the invoice type with its billing reference, the document VAT category and the lines.
//
// Each reader starts from the invoice root (nav::Element::invoice) and walks with the
// navigation functions, so an element missing anywhere on a path is simply no value; the
// reader then decides whether that is a ParseError::MissingField. Reads happen in a fixed
// order and the first failure is returned, so a document with several faults always
// reports the same one. Every text the model keeps as the user gave it (names, address
// parts, identifiers, descriptions, unit codes) is read exactly as written, so that writing
// the invoice again gives the same bytes; texts the builder refuses when blank are refused
// here when blank too. Codes, numbers and dates are trimmed.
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
#include "invoice/xml/parse/labels.h"
#include "invoice/xml/parse/parse_error.h"
#include "result.h"

namespace zerqana::xml::parse {

// Length of the invoice transaction code ("0100000").
inline constexpr std::size_t kTransactionCodeLength = 7;

// The field labels of one party role, as its missing or refused fields are reported. A
// part without a label may be left out by the document and is then read as empty text.
struct PartyLabels {
  std::string_view name;
  std::string_view street;
  std::string_view building_number;
  std::string_view city;
  std::string_view postal_code;
  std::string_view country;
};
inline constexpr PartyLabels kSellerLabels{label::kSellerName, label::kSellerStreet, label::kSellerBuildingNumber,
                                           label::kSellerCity, label::kSellerPostalCode, label::kSellerCountry};
// A buyer abroad often has no building number or postal code; the model keeps such a part
// as empty text rather than refusing the whole document.
inline constexpr PartyLabels kBuyerLabels{{}, {}, {}, {}, {}, label::kBuyerCountry};

// The seller (cac:AccountingSupplierParty / cac:Party): name, VAT number, other id with its
// scheme, then the address; an unusable VAT number is ParseError::Invoice.
Result<invoice::Seller, ParseError> parse_seller(const nav::Element& root);

// The buyer (cac:AccountingCustomerParty / cac:Party), read with the seller's readers and
// kBuyerLabels; none when that party is absent or has no child element, which is how an
// invoice without a buyer is written. Its VAT number is optional. A buyer the model cannot
// hold (no country, neither a VAT number nor another identifier, a blank VAT number)
// is none as well: the buyer is never a reason to refuse a document.
Result<std::optional<invoice::Buyer>, ParseError> parse_buyer(const nav::Element& root);

// The cac:PostalAddress of a party element, its failures named with `labels`.
Result<invoice::Address, ParseError> parse_address(const nav::Element& party, const PartyLabels& labels);

// The kind and sub-type of the document from its transaction code (the trimmed "name"
// attribute of cbc:InvoiceTypeCode) and its trimmed type code. A credit or debit note
// needs `original`; its reason is `reason` as given, blank or not (a blank reason is
// written without an instruction note and must read back the same). For the other kinds
// `original` and `reason` are dropped.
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
