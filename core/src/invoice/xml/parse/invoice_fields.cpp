// Readers of the seller, the address, the invoice type, the billing reference, the
// document VAT category and the invoice lines.
#include "invoice/xml/parse/invoice_fields.h"

#include <utility>

#include "decimal/decimal.h"
#include "invoice/country_code.h"
#include "invoice/datetime.h"
#include "text/unicode_text.h"
#include "invoice/xml/parse/field_readers.h"
#include "invoice/xml/parse/labels.h"

namespace zerqana::xml::parse {
namespace {

using invoice::InvoiceSubType;
using invoice::InvoiceType;

// Amounts of an invoice line carry at most this many fractional digits.
constexpr std::uint32_t kAmountScale = 2;
// The value reported under the LineItem label when a line's extension amount or VAT amount has
// more than kAmountScale fractional digits; quantity, price and rate have no such limit.
constexpr std::string_view kTooManyDecimals = "amounts require at most two decimals";

// Child lookups in the aggregate and basic component namespaces; calls are chained along a path,
// and an element missing anywhere on it just leaves no content at the end.
nav::Element cac(const nav::Element& e, std::string_view name) { return e.child(ns::kCac, name); }
nav::Element cbc(const nav::Element& e, std::string_view name) { return e.child(ns::kCbc, name); }

// Shorthands for the two reader-made failures; the label is one of labels.h's fixed texts.
ParseError missing(std::string_view label) { return ParseError(ParseError::MissingField{std::string(label)}); }
ParseError invalid(std::string_view label, std::string value) {
  return ParseError(ParseError::InvalidValue{std::string(label), std::move(value)});
}

// No text from text_optional (absent, or whatever else it turns away) becomes MissingField(label);
// otherwise the text it returns is kept.
Result<std::string, ParseError> required_trimmed(const nav::Element& e, std::string_view label) {
  auto text = text_optional(nav::content(e));
  if (!text) return Err(missing(label));
  return std::move(*text);
}

// A required part of a party as written; a document may leave out a part without a label,
// which is then empty text.
Result<std::string, ParseError> party_part(std::optional<std::string> text, std::string_view label) {
  // Only a part with an empty label, as every buyer part but the country has, may be absent and
  // read as empty text; a seller part goes to text_as_written with its label, which decides the
  // failure.
  if (!text && label.empty()) return std::string();
  return text_as_written(text, label);
}

// cac:PartyIdentification / cbc:ID of a party: its value and scheme exactly as written
// (an empty one included); none when the element is absent.
std::optional<invoice::OtherId> read_other_id(const nav::Element& party) {
  // Absent PartyIdentification or ID gives no content and so no OtherId; an empty ID element still
  // gives one, with an empty value.
  const nav::Element other = cbc(cac(party, "PartyIdentification"), "ID");
  auto value = nav::content(other);
  if (!value) return std::nullopt;
  return invoice::OtherId{std::move(*value), other.attribute("schemeID")};
}

// A texts-to-numbers step of a line: the parsed value or InvalidValue(label, text).
Result<Decimal, ParseError> line_decimal(const std::string& text, std::string_view label) {
  // A refused number is reported with its label and the text as it was read, not a DecimalError.
  auto value = Decimal::from_str(text);
  if (!value) return Err(invalid(label, text));
  return *value;
}

// All texts are gathered before any number is parsed, so a missing field is reported ahead of an
// unparsable one. The ID is only required to exist; its value is not kept.
Result<invoice::LineItem, ParseError> parse_line(const nav::Element& line) {
  if (!text_optional(nav::content(cbc(line, "ID")))) return Err(missing(label::kLineId));
  const nav::Element item = cac(line, "Item");
  const nav::Element category_element = cac(item, "ClassifiedTaxCategory");
  const nav::Element quantity_element = cbc(line, "InvoicedQuantity");

  ZQ_ASSIGN_OR_RETURN(auto description, text_nonblank(nav::content(cbc(item, "Name")), label::kLineName));
  ZQ_ASSIGN_OR_RETURN(auto quantity_text, required_trimmed(quantity_element, label::kInvoicedQuantity));
  ZQ_ASSIGN_OR_RETURN(auto unit_code, text_nonblank(quantity_element.attribute("unitCode"), label::kUnitCode));
  ZQ_ASSIGN_OR_RETURN(auto amount_text,
                      required_trimmed(cbc(line, "LineExtensionAmount"), label::kLineExtensionAmount));
  ZQ_ASSIGN_OR_RETURN(auto price_text, required_trimmed(cbc(cac(line, "Price"), "PriceAmount"), label::kPriceAmount));
  ZQ_ASSIGN_OR_RETURN(auto rate_text, required_trimmed(cbc(category_element, "Percent"), label::kLineVatPercent));
  ZQ_ASSIGN_OR_RETURN(auto category_text, required_trimmed(cbc(category_element, "ID"), label::kLineVatCategory));
  const nav::Element tax_total = cac(line, "TaxTotal");
  ZQ_ASSIGN_OR_RETURN(auto vat_text, required_trimmed(cbc(tax_total, "TaxAmount"), label::kLineTaxAmount));

  // The category code is checked before the numbers, so a bad code wins over a bad amount.
  auto category = invoice::vat_category_from_code(category_text);
  if (!category) return Err(invalid(label::kLineVatCategory, std::move(category_text)));

  ZQ_ASSIGN_OR_RETURN(auto quantity, line_decimal(quantity_text, label::kInvoicedQuantity));
  ZQ_ASSIGN_OR_RETURN(auto price, line_decimal(price_text, label::kPriceAmount));
  ZQ_ASSIGN_OR_RETURN(auto amount, line_decimal(amount_text, label::kLineExtensionAmount));
  ZQ_ASSIGN_OR_RETURN(auto rate, line_decimal(rate_text, label::kLineVatPercent));
  ZQ_ASSIGN_OR_RETURN(auto vat, line_decimal(vat_text, label::kLineTaxAmount));

  // Checked before the product, so "10.005" fails as too many decimals rather than as a mismatch.
  if (amount.scale() > kAmountScale || vat.scale() > kAmountScale) {
    return Err(invalid(label::kLineItem, std::string(kTooManyDecimals)));
  }
  // The stated amount must equal quantity × price as product_rounded gives it; a Decimal failure
  // of the product is reported as the Decimal variant.
  auto expected = Decimal::product_rounded(quantity, price);
  if (!expected) return Err(ParseError(expected.error()));
  ZQ_TRY(check_amount(label::kLineExtensionAmount, amount.to_string(), *expected));

  // RoundingAmount is optional and only checked, never stored: when present it must equal amount +
  // VAT, e.g. 100.00 + 15.00 against a stated 115.00.
  if (auto gross_text = text_optional(nav::content(cbc(tax_total, "RoundingAmount")))) {
    auto gross = Decimal::add(amount, vat);
    if (!gross) return Err(ParseError(gross.error()));
    ZQ_TRY(check_amount(label::kLineGrossAmount, *gross_text, *gross));
  }

  return invoice::LineItem{
      .description = std::move(description),
      .unit_code = std::move(unit_code),
      .quantity = quantity,
      .unit_price = price,
      .total_amount = amount,
      .vat_rate = rate,
      .vat_amount = vat,
      .vat_category = *category,
  };
}

}  // namespace

// Name, VAT number, other id and address are read in that order, so the first fault among them is
// the one reported; Seller::create's refusal becomes the Invoice variant.
Result<invoice::Seller, ParseError> parse_seller(const nav::Element& root) {
  const nav::Element party = cac(cac(root, "AccountingSupplierParty"), "Party");
  ZQ_ASSIGN_OR_RETURN(auto name, text_as_written(nav::content(cbc(cac(party, "PartyLegalEntity"), "RegistrationName")),
                                                 kSellerLabels.name));
  ZQ_ASSIGN_OR_RETURN(auto vat, required_trimmed(cbc(cac(party, "PartyTaxScheme"), "CompanyID"), label::kSellerVat));
  std::optional<invoice::OtherId> other_id = read_other_id(party);
  ZQ_ASSIGN_OR_RETURN(auto address, parse_address(party, kSellerLabels));

  auto seller = invoice::Seller::create(std::move(name), std::move(address), std::move(vat), std::move(other_id));
  if (!seller) return Err(ParseError(std::move(seller).error()));
  return std::move(*seller);
}

Result<std::optional<invoice::Buyer>, ParseError> parse_buyer(const nav::Element& root) {
  const nav::Element party = cac(cac(root, "AccountingCustomerParty"), "Party");
  // No buyer is written as an empty cac:Party (or none at all).
  if (!party || party.document()->first_child_element(party.id()) == kNoNode) return std::optional<invoice::Buyer>();
  // The buyer is read so that a document this library wrote reads back whole; one the
  // model cannot hold (a simplified invoice's buyer often has a name and nothing else) is
  // left out, as the reader leaves out every other element it does not take, rather than
  // making the whole document unreadable.
  auto buyer = [&]() -> Result<invoice::Buyer, ParseError> {
    // Every failure inside this lambda, whether a missing or unknown country or Buyer::create
    // refusing, is dropped at the check after it and yields no buyer rather than an error.
    ZQ_ASSIGN_OR_RETURN(
        auto name, party_part(nav::content(cbc(cac(party, "PartyLegalEntity"), "RegistrationName")), kBuyerLabels.name));
    // A buyer's VAT number is optional; a present one goes through VatId::parse as given.
    std::optional<std::string> vat = nav::content(cbc(cac(party, "PartyTaxScheme"), "CompanyID"));
    std::optional<invoice::OtherId> other_id = read_other_id(party);
    ZQ_ASSIGN_OR_RETURN(auto address, parse_address(party, kBuyerLabels));
    auto made = invoice::Buyer::create(std::move(name), std::move(address), std::move(vat), std::move(other_id));
    if (!made) return Err(ParseError(std::move(made).error()));
    return std::move(*made);
  }();
  if (!buyer) return std::optional<invoice::Buyer>();
  return std::optional<invoice::Buyer>(std::move(*buyer));
}

// The labels choose the role: with kSellerLabels every part but the optional ones is required;
// with kBuyerLabels only the country is.
Result<invoice::Address, ParseError> parse_address(const nav::Element& party, const PartyLabels& labels) {
  const nav::Element base = cac(party, "PostalAddress");
  ZQ_ASSIGN_OR_RETURN(auto street, party_part(nav::content(cbc(base, "StreetName")), labels.street));
  ZQ_ASSIGN_OR_RETURN(auto building, party_part(nav::content(cbc(base, "BuildingNumber")), labels.building_number));
  // Optional elements are kept as written, even when empty: an empty element is not an
  // absent one, and writing the address again must give it back.
  auto district = nav::content(cbc(base, "CitySubdivisionName"));
  ZQ_ASSIGN_OR_RETURN(auto city, party_part(nav::content(cbc(base, "CityName")), labels.city));
  ZQ_ASSIGN_OR_RETURN(auto postal_code, party_part(nav::content(cbc(base, "PostalZone")), labels.postal_code));
  ZQ_ASSIGN_OR_RETURN(auto country_text,
                      text_required(nav::content(cbc(cac(base, "Country"), "IdentificationCode")), labels.country));
  // The country is required for both roles; an unknown code is InvalidValue under the role's
  // country label with the text as read.
  auto country = invoice::CountryCode::parse(country_text);
  if (!country) return Err(invalid(labels.country, std::move(country_text)));
  // Like the district, these stay as written content, absent or present even when empty.
  auto additional_street = nav::content(cbc(base, "AdditionalStreetName"));
  auto additional_number = nav::content(cbc(base, "PlotIdentification"));

  return invoice::Address{
      .street = std::move(street),
      .additional_street = std::move(additional_street),
      .building_number = std::move(building),
      .additional_number = std::move(additional_number),
      .city = std::move(city),
      .postal_code = std::move(postal_code),
      .district = std::move(district),
      .country_code = std::move(*country),
  };
}

// The transaction code must be exactly kTransactionCodeLength characters, its first two naming the
// sub-type and the rest each '0' or '1'; e.g. "0100000" passes the shape check, "0100020" and
// "01000000" are refused.
Result<InvoiceType, ParseError> parse_invoice_type(std::string_view transaction_code, std::string_view type_code,
                                                   std::optional<invoice::OriginalInvoiceRef> original,
                                                   std::string reason) {
  auto refuse_code = [&] { return Err(invalid(label::kTransactionCode, std::string(transaction_code))); };
  if (transaction_code.size() != kTransactionCodeLength) return refuse_code();
  for (char c : transaction_code.substr(2)) {
    if (c != '0' && c != '1') return refuse_code();
  }
  InvoiceSubType sub_type;
  // The prefix is compared with sub_type_code of each sub-type; any other prefix is refused with
  // the whole code as the value.
  const std::string_view prefix = transaction_code.substr(0, 2);
  if (prefix == invoice::sub_type_code(InvoiceSubType::Standard)) {
    sub_type = InvoiceSubType::Standard;
  } else if (prefix == invoice::sub_type_code(InvoiceSubType::Simplified)) {
    sub_type = InvoiceSubType::Simplified;
  } else {
    return refuse_code();
  }

  std::optional<InvoiceType::Kind> kind;
  // The index becomes the Kind, so the order of kTypeCodes must match the order of the Kind
  // enumerators.
  for (std::size_t i = 0; i < InvoiceType::kTypeCodes.size(); ++i) {
    if (InvoiceType::kTypeCodes[i] == type_code) kind = static_cast<InvoiceType::Kind>(i);
  }
  if (!kind) return Err(invalid(label::kInvoiceTypeCode, std::string(type_code)));

  // A tax invoice or a prepayment returns here, dropping `original` and `reason`; only the two
  // note kinds go on to need the reference.
  switch (*kind) {
    case InvoiceType::TaxInvoice: return InvoiceType::tax_invoice(sub_type);
    case InvoiceType::Prepayment: return InvoiceType::prepayment(sub_type);
    case InvoiceType::CreditNote:
    case InvoiceType::DebitNote: break;
  }
  // A credit or debit note without a billing reference is MissingField(BillingReference), checked
  // after the type code.
  if (!original) return Err(missing(label::kBillingReference));
  if (*kind == InvoiceType::CreditNote) return InvoiceType::credit_note(sub_type, std::move(*original), std::move(reason));
  return InvoiceType::debit_note(sub_type, std::move(*original), std::move(reason));
}

Result<invoice::OriginalInvoiceRef, ParseError> parse_original_ref(const nav::Element& root) {
  const nav::Element base = cac(cac(root, "BillingReference"), "InvoiceDocumentReference");
  // Only the ID is required; the UUID is kept as written, absent or empty alike.
  ZQ_ASSIGN_OR_RETURN(auto id, text_as_written(nav::content(cbc(base, "ID")), label::kBillingReferenceId));
  auto uuid = nav::content(cbc(base, "UUID"));
  auto issue_date = text_optional(nav::content(cbc(base, "IssueDate")));
  // A present issue date is parsed with kDateFormat and then formatted again, so the date stored
  // is format_date's form of it; an unparsable one is InvalidValue carrying the InvalidIssueDate
  // display text.
  if (issue_date) {
    auto date = invoice::parse_date(*issue_date, invoice::kDateFormat);
    if (!date) {
      InvoiceError refused(InvoiceError::InvalidIssueDate{std::move(*issue_date)});
      return Err(invalid(label::kBillingReferenceIssueDate, refused.to_string()));
    }
    issue_date = invoice::format_date(*date, invoice::kDateFormat);
  }
  return invoice::OriginalInvoiceRef{std::move(id), std::move(uuid), std::move(issue_date)};
}

Result<invoice::VatCategory, ParseError> parse_vat_category(const nav::Element& root) {
  // Only the first InvoiceLine is looked at; with no line at all the path has no content and the
  // result is MissingField(VatCategory).
  const nav::Element first_line = cac(root, "InvoiceLine");
  ZQ_ASSIGN_OR_RETURN(auto text, required_trimmed(cbc(cac(cac(first_line, "Item"), "ClassifiedTaxCategory"), "ID"),
                                                  label::kVatCategory));
  auto category = invoice::vat_category_from_code(text);
  if (!category) return Err(invalid(label::kVatCategory, std::move(text)));
  return *category;
}

// Lines are parsed in document order and the first failing line's error is returned; no lines at
// all is MissingField(InvoiceLine).
Result<std::vector<invoice::LineItem>, ParseError> parse_line_items(const nav::Element& root) {
  std::vector<invoice::LineItem> lines;
  for (const nav::Element& line : root.children(ns::kCac, "InvoiceLine")) {
    ZQ_ASSIGN_OR_RETURN(auto item, parse_line(line));
    lines.push_back(std::move(item));
  }
  if (lines.empty()) return Err(missing(label::kInvoiceLine));
  return lines;
}

}  // namespace zerqana::xml::parse
