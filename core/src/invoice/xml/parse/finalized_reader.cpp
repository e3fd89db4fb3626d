// The finalized-invoice reader: header fields, builder input, build, and the comparison of
// the document's stated totals with the computed ones.
#include "invoice/xml/parse/finalized_reader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "invoice/builder.h"
#include "invoice/currency_code.h"
#include "invoice/flags.h"
#include "text/unicode_text.h"
#include "invoice/xml/lexical.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/parse/document_file.h"
#include "invoice/xml/parse/field_readers.h"
#include "invoice/xml/parse/invoice_fields.h"
#include "invoice/xml/parse/labels.h"

namespace zerqana::xml::parse {
namespace {

using invoice::InvoiceBuilder;
using invoice::VatCategory;

constexpr std::uint32_t kAmountScale = 2;
// Position of the first flag in the transaction code ("01" then five flags).
constexpr std::size_t kFirstFlagPosition = 2;
constexpr std::string_view kDefaultNoteLanguage = "en";
constexpr std::string_view kMultipleAdjustmentGroups = "multiple adjustment VAT groups are not supported";
constexpr std::string_view kDuplicateSubtotal = "duplicate category/rate";

nav::Element cac(const nav::Element& e, std::string_view name) { return e.child(ns::kCac, name); }
nav::Element cbc(const nav::Element& e, std::string_view name) { return e.child(ns::kCbc, name); }

ParseError invalid(std::string_view label, std::string value) {
  return ParseError(ParseError::InvalidValue{std::string(label), std::move(value)});
}

// An unsigned 64-bit decimal integer: digits with one optional leading "+".
std::optional<std::uint64_t> parse_counter(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Flag bit i is character i + 3 of the transaction code (already checked to be 0 or 1).
invoice::InvoiceFlags flags_of(std::string_view transaction_code) {
  std::uint8_t bits = 0;
  for (std::size_t i = 0; i < invoice::InvoiceFlags::kCount; ++i) {
    if (transaction_code[kFirstFlagPosition + i] == '1') bits |= static_cast<std::uint8_t>(1u << i);
  }
  return *invoice::InvoiceFlags::from_bits(bits);
}

// The reason of a credit or debit note: the payment means' instruction note exactly as
// written; empty when there is none. A blank reason is written without an instruction note,
// so nothing else (a note, a default text) may stand in for it: the document would change
// when written again.
std::string correction_reason(const nav::Element& root) {
  return nav::content(cbc(cac(root, "PaymentMeans"), "InstructionNote")).value_or(std::string());
}

// The one VAT group that every document-level allowance and charge must share.
struct AdjustmentGroup {
  VatCategory category;
  Decimal rate;
};

// Document-level allowances and charges: fills the builder and returns the group they use
// (none when the document has none) with the two sums.
struct Adjustments {
  std::optional<AdjustmentGroup> group;
  Decimal allowances;
  Decimal charges;
};

Result<Adjustments, ParseError> read_adjustments(const nav::Element& root, InvoiceBuilder& builder) {
  Adjustments out;
  for (const nav::Element& element : root.children(ns::kCac, "AllowanceCharge")) {
    ZQ_ASSIGN_OR_RETURN(auto amount, decimal_required(nav::content(cbc(element, "Amount")), label::kAdjustmentAmount));
    const nav::Element category_element = cac(element, "TaxCategory");
    ZQ_ASSIGN_OR_RETURN(auto category_text,
                        text_required(nav::content(cbc(category_element, "ID")), label::kAdjustmentVatCategory));
    ZQ_ASSIGN_OR_RETURN(auto rate,
                        decimal_required(nav::content(cbc(category_element, "Percent")), label::kAdjustmentVatRate));
    auto category = invoice::vat_category_from_code(category_text);
    if (!category) return Err(invalid(label::kAdjustmentVatCategory, std::move(category_text)));
    if (out.group && (out.group->category != *category || out.group->rate != rate)) {
      return Err(invalid(label::kAllowanceCharge, std::string(kMultipleAdjustmentGroups)));
    }
    out.group = AdjustmentGroup{*category, rate};
    builder.vat_category = *category;
    builder.adjustment_vat_rate = rate;

    // Kept as a Result: a moved-out string compared with literals trips GCC 12's
    // maybe-uninitialized warning.
    auto indicator = text_required(nav::content(cbc(element, "ChargeIndicator")), label::kChargeIndicator);
    if (!indicator) return Err(std::move(indicator).error());
    Decimal* sum = nullptr;
    if (*indicator == "true" || *indicator == "1") {
      sum = &out.charges;
    } else if (*indicator == "false" || *indicator == "0") {
      sum = &out.allowances;
    } else {
      return Err(invalid(label::kChargeIndicator, std::move(*indicator)));
    }
    auto added = Decimal::add(*sum, amount);
    if (!added) return Err(ParseError(added.error()));
    *sum = *added;
    if (amount.is_negative() || amount.scale() > kAmountScale) {
      return Err(invalid(label::kAdjustmentAmount, amount.to_string()));
    }
    // Allowances and charges keep their own reasons (the last of each kind wins).
    if (auto reason = nav::content(cbc(element, "AllowanceChargeReason"))) {
      (sum == &out.charges ? builder.charge_reason : builder.allowance_reason) = std::move(*reason);
    }
  }
  builder.invoice_level_discount = out.allowances;
  builder.invoice_level_charge = out.charges;
  return out;
}

// The document's monetary totals against the computed ones.
Result<void, ParseError> check_monetary_totals(const nav::Element& root, const invoice::InvoiceTotals& totals,
                                               const Adjustments& adjustments) {
  const nav::Element monetary = cac(root, "LegalMonetaryTotal");
  const struct {
    std::string_view label;
    const Decimal& expected;
  } rows[] = {
      {label::kLineExtensionAmount, totals.line_extension},
      {label::kTaxExclusiveAmount, totals.taxable_amount},
      {label::kTaxInclusiveAmount, totals.tax_inclusive},
      {label::kAllowanceTotalAmount, adjustments.allowances},
      {label::kChargeTotalAmount, adjustments.charges},
  };
  for (const auto& row : rows) {
    auto text = text_optional(nav::content(cbc(monetary, row.label)));
    if (!text) continue;
    auto checked = check_amount(row.label, *text, row.expected);
    if (!checked) return checked;
  }
  return {};
}

// Every cac:TaxTotal in the invoice currency against the computed VAT and VAT groups.
Result<void, ParseError> check_tax_totals(const nav::Element& root, const invoice::FinalizedInvoice& invoice) {
  const invoice::InvoiceTotals& totals = invoice.totals();
  const std::string_view currency = invoice.data().currency.as_str();
  // The computed groups by category letter and rate, each with whether a subtotal has
  // named it yet: a document with very many subtotals costs no scan of every group and
  // every earlier subtotal per subtotal.
  std::map<std::pair<std::string_view, Decimal>, std::pair<const invoice::VatBreakdown*, bool>> groups;
  for (const invoice::VatBreakdown& b : totals.vat_breakdowns) {
    groups.try_emplace(std::pair(invoice::vat_category_code(b.category), b.rate), &b, false);
  }
  for (const nav::Element& tax_total : root.children(ns::kCac, "TaxTotal")) {
    const nav::Element tax_amount = cbc(tax_total, "TaxAmount");
    if (tax_amount.attribute("currencyID") != currency) continue;
    ZQ_ASSIGN_OR_RETURN(auto amount_text, text_required(nav::content(tax_amount), label::kTaxAmount));
    auto amount_check = check_amount(label::kTaxAmount, amount_text, totals.tax_amount);
    if (!amount_check) return amount_check;

    for (const nav::Element& subtotal : tax_total.children(ns::kCac, "TaxSubtotal")) {
      const nav::Element category_element = cac(subtotal, "TaxCategory");
      ZQ_ASSIGN_OR_RETURN(auto category, text_required(nav::content(cbc(category_element, "ID")), label::kVatCategory));
      ZQ_ASSIGN_OR_RETURN(auto rate, decimal_required(nav::content(cbc(category_element, "Percent")), label::kVatRate));
      const auto found = groups.find(std::pair(std::string_view(category), rate));
      if (found == groups.end()) {
        return Err(invalid(label::kTaxSubtotal, "unknown category/rate " + category + "/" + rate.to_string()));
      }
      auto& [group, named] = found->second;
      if (named) return Err(invalid(label::kTaxSubtotal, std::string(kDuplicateSubtotal)));
      named = true;

      ZQ_ASSIGN_OR_RETURN(auto taxable,
                          text_required(nav::content(cbc(subtotal, "TaxableAmount")), label::kTaxableAmount));
      auto taxable_check = check_amount(label::kTaxableAmount, taxable, group->taxable_amount);
      if (!taxable_check) return taxable_check;
      ZQ_ASSIGN_OR_RETURN(auto vat, text_required(nav::content(cbc(subtotal, "TaxAmount")), label::kTaxAmount));
      auto vat_check = check_amount(label::kTaxAmount, vat, group->tax_amount);
      if (!vat_check) return vat_check;
    }
  }
  return {};
}

// A stated prepaid or rounding amount (0 when absent): a decimal with at most two places.
Result<Decimal, ParseError> payment_amount(const nav::Element& monetary, std::string_view label) {
  auto text = text_optional(nav::content(cbc(monetary, label)));
  if (!text) return Decimal();
  auto value = Decimal::from_str(*text);
  if (!value) return Err(ParseError(value.error()));
  if (value->scale() > kAmountScale) return Err(invalid(label, std::move(*text)));
  return *value;
}

}  // namespace

Result<invoice::FinalizedInvoice, ParseError> parse_finalized_invoice_xml(std::string_view text) {
  auto document = lexical::document_with_limits(text, XmlLimits::standard());
  if (!document) return Err(ParseError(ParseError::Xml{document.error().debug_string()}));
  return parse_finalized_invoice_doc(*document);
}

Result<invoice::FinalizedInvoice, ParseError> parse_finalized_invoice_doc(const Document& document) {
  const nav::Element root = nav::Element::invoice(document);

  // Header fields, in this order.
  const nav::Element type_code_element = cbc(root, "InvoiceTypeCode");
  ZQ_ASSIGN_OR_RETURN(auto id, text_nonblank(nav::content(cbc(root, "ID")), label::kId));
  ZQ_ASSIGN_OR_RETURN(auto uuid, text_nonblank(nav::content(cbc(root, "UUID")), label::kUuid));
  ZQ_ASSIGN_OR_RETURN(auto issue_date, text_required(nav::content(cbc(root, "IssueDate")), label::kIssueDate));
  ZQ_ASSIGN_OR_RETURN(auto issue_time, text_required(nav::content(cbc(root, "IssueTime")), label::kIssueTime));
  ZQ_ASSIGN_OR_RETURN(auto type_code, text_required(nav::content(type_code_element), label::kInvoiceTypeCode));
  ZQ_ASSIGN_OR_RETURN(auto transaction_code,
                      text_required(type_code_element.attribute("name"), label::kTransactionCode));
  ZQ_ASSIGN_OR_RETURN(auto currency,
                      text_required(nav::content(cbc(root, "DocumentCurrencyCode")), label::kDocumentCurrencyCode));
  ZQ_ASSIGN_OR_RETURN(
      auto payment_means,
      text_nonblank(nav::content(cbc(cac(root, "PaymentMeans"), "PaymentMeansCode")), label::kPaymentMeansCode));

  // Derived values, in this order.
  ZQ_ASSIGN_OR_RETURN(auto issue_datetime, parse_datetime(issue_date, issue_time));
  if (!invoice::CurrencyCode::parse(currency)) return Err(invalid(label::kDocumentCurrencyCode, currency));
  std::optional<invoice::OriginalInvoiceRef> original;
  if (type_code == invoice::InvoiceType::kTypeCodes[invoice::InvoiceType::CreditNote] ||
      type_code == invoice::InvoiceType::kTypeCodes[invoice::InvoiceType::DebitNote]) {
    ZQ_ASSIGN_OR_RETURN(auto ref, parse_original_ref(root));
    original = std::move(ref);
  }
  ZQ_ASSIGN_OR_RETURN(auto invoice_type,
                      parse_invoice_type(transaction_code, type_code, std::move(original), correction_reason(root)));
  ZQ_ASSIGN_OR_RETURN(auto seller, parse_seller(root));
  ZQ_ASSIGN_OR_RETURN(auto buyer, parse_buyer(root));
  ZQ_ASSIGN_OR_RETURN(auto pih, text_nonblank(nav::content(cbc(cac(nav::document_reference(root, "PIH"), "Attachment"),
                                                               "EmbeddedDocumentBinaryObject")),
                                              label::kPih));
  ZQ_ASSIGN_OR_RETURN(auto vat_category, parse_vat_category(root));
  ZQ_ASSIGN_OR_RETURN(auto lines, parse_line_items(root));
  ZQ_ASSIGN_OR_RETURN(auto counter_text,
                      text_required(nav::content(cbc(nav::document_reference(root, "ICV"), "UUID")), label::kIcv));
  auto counter = parse_counter(counter_text);
  if (!counter) return Err(invalid(label::kIcv, std::move(counter_text)));

  // The builder.
  InvoiceBuilder builder(std::move(invoice_type));
  builder.invoice_counter = *counter;
  builder.id = std::move(id);
  builder.uuid = std::move(uuid);
  builder.issue_datetime = std::move(issue_datetime);
  builder.currency = std::move(currency);
  builder.previous_invoice_hash = std::move(pih);
  builder.seller = std::move(seller);
  builder.buyer = std::move(buyer);
  builder.payment_means_code = std::move(payment_means);
  builder.vat_category = vat_category;
  builder.flags = flags_of(transaction_code);
  for (invoice::LineItem& line : lines) builder = std::move(builder).with_line_item(std::move(line));

  if (const nav::Element note = cbc(root, "Note")) {
    // The language as written, even blank; the default only stands in for a missing one.
    auto language = note.attribute("languageID");
    builder.note = invoice::InvoiceNote{nav::content(note).value_or(std::string()),
                                        language ? std::move(*language) : std::string(kDefaultNoteLanguage)};
  }

  ZQ_ASSIGN_OR_RETURN(auto adjustments, read_adjustments(root, builder));

  auto built = std::move(builder).build();
  if (!built) return Err(ParseError(std::move(built).error()));
  const invoice::InvoiceTotals& totals = built->totals();

  // The document's stated amounts against the computed ones, in this order.
  // An allowance or charge of zero names a VAT group the builder never looked for (it adjusts
  // nothing), and the writer names one for it even when no line has the document category;
  // only an adjustment that was applied must match a group.
  const bool adjusted = !adjustments.allowances.is_zero() || !adjustments.charges.is_zero();
  if (const auto& group = adjustments.group; group && adjusted) {
    bool found = false;
    for (const invoice::VatBreakdown& b : totals.vat_breakdowns) {
      if (b.category == group->category && b.rate == group->rate) found = true;
    }
    if (!found) return Err(invalid(label::kAdjustmentVatRate, group->rate.to_string()));
  }
  if (auto checked = check_monetary_totals(root, totals, adjustments); !checked) return Err(std::move(checked).error());
  if (auto checked = check_tax_totals(root, *built); !checked) return Err(std::move(checked).error());

  const nav::Element monetary = cac(root, "LegalMonetaryTotal");
  ZQ_ASSIGN_OR_RETURN(auto prepaid, payment_amount(monetary, label::kPrepaidAmount));
  ZQ_ASSIGN_OR_RETURN(auto rounding, payment_amount(monetary, label::kPayableRoundingAmount));
  if (prepaid.is_negative()) return Err(invalid(label::kPrepaidAmount, prepaid.to_string()));
  auto net = Decimal::sub(totals.tax_inclusive, prepaid);
  if (!net) return Err(ParseError(net.error()));
  auto payable = Decimal::add(*net, rounding);
  if (!payable) return Err(ParseError(payable.error()));
  if (auto text = text_optional(nav::content(cbc(monetary, label::kPayableAmount)))) {
    ZQ_TRY(check_amount(label::kPayableAmount, *text, *payable));
  }

  return std::move(*built).with_payment_amounts(prepaid, rounding, *payable);
}

Result<invoice::FinalizedInvoice, ParseError> parse_finalized_invoice_file(std::string_view path) {
  ZQ_ASSIGN_OR_RETURN(auto text, read_document_file(path));
  return parse_finalized_invoice_xml(text);
}

}  // namespace zerqana::xml::parse
