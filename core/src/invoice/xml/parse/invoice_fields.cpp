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
constexpr std::string_view kTooManyDecimals = "amounts require at most two decimals";

nav::Element cac(const nav::Element& e, std::string_view name) { return e.child(ns::kCac, name); }
nav::Element cbc(const nav::Element& e, std::string_view name) { return e.child(ns::kCbc, name); }

ParseError missing(std::string_view label) { return ParseError(ParseError::MissingField{std::string(label)}); }
ParseError invalid(std::string_view label, std::string value) {
  return ParseError(ParseError::InvalidValue{std::string(label), std::move(value)});
}

// The element's full text when it holds a character other than white space.
std::optional<std::string> untrimmed_nonblank(const nav::Element& e) {
  auto text = nav::content(e);
  if (!text || text::is_blank(*text)) return std::nullopt;
  return text;
}

Result<std::string, ParseError> required_untrimmed(const nav::Element& e, std::string_view label) {
  auto text = untrimmed_nonblank(e);
  if (!text) return Err(missing(label));
  return std::move(*text);
}

Result<std::string, ParseError> required_trimmed(const nav::Element& e, std::string_view label) {
  auto text = text_optional(nav::content(e));
  if (!text) return Err(missing(label));
  return std::move(*text);
}

// The party element of the seller.
nav::Element seller_party(const nav::Element& root) { return cac(cac(root, "AccountingSupplierParty"), "Party"); }

// A texts-to-numbers step of a line: the parsed value or InvalidValue(label, text).
Result<Decimal, ParseError> line_decimal(const std::string& text, std::string_view label) {
  auto value = Decimal::from_str(text);
  if (!value) return Err(invalid(label, text));
  return *value;
}

Result<invoice::LineItem, ParseError> parse_line(const nav::Element& line) {
  if (!text_optional(nav::content(cbc(line, "ID")))) return Err(missing(label::kLineId));
  const nav::Element item = cac(line, "Item");
  const nav::Element category_element = cac(item, "ClassifiedTaxCategory");
  const nav::Element quantity_element = cbc(line, "InvoicedQuantity");

  auto description = required_untrimmed(cbc(item, "Name"), label::kLineName);
  if (!description) return Err(std::move(description).error());
  auto quantity_text = required_trimmed(quantity_element, label::kInvoicedQuantity);
  if (!quantity_text) return Err(std::move(quantity_text).error());
  auto unit_code = text_optional(quantity_element.attribute("unitCode"));
  if (!unit_code) return Err(missing(label::kUnitCode));
  auto amount_text = required_trimmed(cbc(line, "LineExtensionAmount"), label::kLineExtensionAmount);
  if (!amount_text) return Err(std::move(amount_text).error());
  auto price_text = required_trimmed(cbc(cac(line, "Price"), "PriceAmount"), label::kPriceAmount);
  if (!price_text) return Err(std::move(price_text).error());
  auto rate_text = required_trimmed(cbc(category_element, "Percent"), label::kLineVatPercent);
  if (!rate_text) return Err(std::move(rate_text).error());
  auto category_text = required_trimmed(cbc(category_element, "ID"), label::kLineVatCategory);
  if (!category_text) return Err(std::move(category_text).error());
  const nav::Element tax_total = cac(line, "TaxTotal");
  auto vat_text = required_trimmed(cbc(tax_total, "TaxAmount"), label::kLineTaxAmount);
  if (!vat_text) return Err(std::move(vat_text).error());

  auto category = invoice::vat_category_from_code(*category_text);
  if (!category) return Err(invalid(label::kLineVatCategory, std::move(*category_text)));

  auto quantity = line_decimal(*quantity_text, label::kInvoicedQuantity);
  if (!quantity) return Err(std::move(quantity).error());
  auto price = line_decimal(*price_text, label::kPriceAmount);
  if (!price) return Err(std::move(price).error());
  auto amount = line_decimal(*amount_text, label::kLineExtensionAmount);
  if (!amount) return Err(std::move(amount).error());
  auto rate = line_decimal(*rate_text, label::kLineVatPercent);
  if (!rate) return Err(std::move(rate).error());
  auto vat = line_decimal(*vat_text, label::kLineTaxAmount);
  if (!vat) return Err(std::move(vat).error());

  if (amount->scale() > kAmountScale || vat->scale() > kAmountScale) {
    return Err(invalid(label::kLineItem, std::string(kTooManyDecimals)));
  }
  auto expected = Decimal::product_rounded(*quantity, *price);
  if (!expected) return Err(ParseError(expected.error()));
  auto amount_check = check_amount(label::kLineExtensionAmount, amount->to_string(), *expected);
  if (!amount_check) return Err(std::move(amount_check).error());

  if (auto gross_text = text_optional(nav::content(cbc(tax_total, "RoundingAmount")))) {
    auto gross = Decimal::add(*amount, *vat);
    if (!gross) return Err(ParseError(gross.error()));
    auto gross_check = check_amount(label::kLineGrossAmount, *gross_text, *gross);
    if (!gross_check) return Err(std::move(gross_check).error());
  }

  return invoice::LineItem{
      .description = std::move(*description),
      .unit_code = std::move(*unit_code),
      .quantity = *quantity,
      .unit_price = *price,
      .total_amount = *amount,
      .vat_rate = *rate,
      .vat_amount = *vat,
      .vat_category = *category,
  };
}

}  // namespace

Result<invoice::Seller, ParseError> parse_seller(const nav::Element& root) {
  const nav::Element party = seller_party(root);
  auto name = required_untrimmed(cbc(cac(party, "PartyLegalEntity"), "RegistrationName"), label::kSellerName);
  if (!name) return Err(std::move(name).error());
  auto vat = required_trimmed(cbc(cac(party, "PartyTaxScheme"), "CompanyID"), label::kSellerVat);
  if (!vat) return Err(std::move(vat).error());
  const nav::Element other = cbc(cac(party, "PartyIdentification"), "ID");
  auto other_value = text_optional(nav::content(other));
  auto other_scheme = text_optional(other.attribute("schemeID"));
  std::optional<invoice::OtherId> other_id;
  if (other_value) other_id = invoice::OtherId{std::move(*other_value), std::move(other_scheme)};
  auto address = parse_address(root);
  if (!address) return Err(std::move(address).error());

  auto seller = invoice::Seller::create(std::move(*name), std::move(*address), std::move(*vat), std::move(other_id));
  if (!seller) return Err(ParseError(std::move(seller).error()));
  return std::move(*seller);
}

Result<invoice::Address, ParseError> parse_address(const nav::Element& root) {
  const nav::Element base = cac(seller_party(root), "PostalAddress");
  auto street = required_untrimmed(cbc(base, "StreetName"), label::kSellerStreet);
  if (!street) return Err(std::move(street).error());
  auto building = required_trimmed(cbc(base, "BuildingNumber"), label::kSellerBuildingNumber);
  if (!building) return Err(std::move(building).error());
  // Kept as written, even when empty: an empty district element is not an absent one.
  auto district = nav::content(cbc(base, "CitySubdivisionName"));
  auto city = required_untrimmed(cbc(base, "CityName"), label::kSellerCity);
  if (!city) return Err(std::move(city).error());
  auto postal_code = required_trimmed(cbc(base, "PostalZone"), label::kSellerPostalCode);
  if (!postal_code) return Err(std::move(postal_code).error());
  auto country_text = text_required(nav::content(cbc(cac(base, "Country"), "IdentificationCode")),
                                    label::kSellerCountry);
  if (!country_text) return Err(std::move(country_text).error());
  auto country = invoice::CountryCode::parse(*country_text);
  if (!country) return Err(invalid(label::kSellerCountry, std::move(*country_text)));
  auto additional_street = nav::content(cbc(base, "AdditionalStreetName"));
  auto additional_number = text_optional(nav::content(cbc(base, "PlotIdentification")));

  return invoice::Address{
      .street = std::move(*street),
      .additional_street = std::move(additional_street),
      .building_number = std::move(*building),
      .additional_number = std::move(additional_number),
      .city = std::move(*city),
      .postal_code = std::move(*postal_code),
      .district = std::move(district),
      .country_code = std::move(*country),
  };
}

Result<InvoiceType, ParseError> parse_invoice_type(std::string_view transaction_code, std::string_view type_code,
                                                   std::optional<invoice::OriginalInvoiceRef> original,
                                                   std::string reason) {
  auto refuse_code = [&] { return Err(invalid(label::kTransactionCode, std::string(transaction_code))); };
  if (transaction_code.size() != kTransactionCodeLength) return refuse_code();
  for (char c : transaction_code.substr(2)) {
    if (c != '0' && c != '1') return refuse_code();
  }
  InvoiceSubType sub_type;
  const std::string_view prefix = transaction_code.substr(0, 2);
  if (prefix == invoice::sub_type_code(InvoiceSubType::Standard)) {
    sub_type = InvoiceSubType::Standard;
  } else if (prefix == invoice::sub_type_code(InvoiceSubType::Simplified)) {
    sub_type = InvoiceSubType::Simplified;
  } else {
    return refuse_code();
  }

  std::optional<InvoiceType::Kind> kind;
  for (std::size_t i = 0; i < InvoiceType::kTypeCodes.size(); ++i) {
    if (InvoiceType::kTypeCodes[i] == type_code) kind = static_cast<InvoiceType::Kind>(i);
  }
  if (!kind) return Err(invalid(label::kInvoiceTypeCode, std::string(type_code)));

  switch (*kind) {
    case InvoiceType::TaxInvoice: return InvoiceType::tax_invoice(sub_type);
    case InvoiceType::Prepayment: return InvoiceType::prepayment(sub_type);
    case InvoiceType::CreditNote:
    case InvoiceType::DebitNote: break;
  }
  if (!original) return Err(missing(label::kBillingReference));
  if (text::is_blank(reason)) reason = std::string(kDefaultAdjustmentReason);
  if (*kind == InvoiceType::CreditNote) return InvoiceType::credit_note(sub_type, std::move(*original), std::move(reason));
  return InvoiceType::debit_note(sub_type, std::move(*original), std::move(reason));
}

Result<invoice::OriginalInvoiceRef, ParseError> parse_original_ref(const nav::Element& root) {
  const nav::Element base = cac(cac(root, "BillingReference"), "InvoiceDocumentReference");
  auto id = required_trimmed(cbc(base, "ID"), label::kBillingReferenceId);
  if (!id) return Err(std::move(id).error());
  auto uuid = text_optional(nav::content(cbc(base, "UUID")));
  auto issue_date = text_optional(nav::content(cbc(base, "IssueDate")));
  if (issue_date) {
    auto date = invoice::parse_date(*issue_date, invoice::kDateFormat);
    if (!date) {
      InvoiceError refused(InvoiceError::InvalidIssueDate{std::move(*issue_date)});
      return Err(invalid(label::kBillingReferenceIssueDate, refused.to_string()));
    }
    issue_date = invoice::format_date(*date, invoice::kDateFormat);
  }
  return invoice::OriginalInvoiceRef{std::move(*id), std::move(uuid), std::move(issue_date)};
}

Result<invoice::VatCategory, ParseError> parse_vat_category(const nav::Element& root) {
  const nav::Element first_line = cac(root, "InvoiceLine");
  auto text = required_trimmed(cbc(cac(cac(first_line, "Item"), "ClassifiedTaxCategory"), "ID"), label::kVatCategory);
  if (!text) return Err(std::move(text).error());
  auto category = invoice::vat_category_from_code(*text);
  if (!category) return Err(invalid(label::kVatCategory, std::move(*text)));
  return *category;
}

Result<std::vector<invoice::LineItem>, ParseError> parse_line_items(const nav::Element& root) {
  std::vector<invoice::LineItem> lines;
  for (const nav::Element& line : root.children(ns::kCac, "InvoiceLine")) {
    auto item = parse_line(line);
    if (!item) return Err(std::move(item).error());
    lines.push_back(std::move(*item));
  }
  if (lines.empty()) return Err(missing(label::kInvoiceLine));
  return lines;
}

}  // namespace zerqana::xml::parse
