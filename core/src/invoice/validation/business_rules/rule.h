// The records of the business-rule table: one row per rule, and the check a row names.
//
// A rule is nothing but its row. `RuleDefinition` carries the id, the code, the message
// and the severity the findings repeat, the stage it belongs to, and a `RuleCheck`: the
// family tag that says which code evaluates it, the sub-index that says which rule of
// the family it is, and the few parameters some families keep in the row (a context
// path and a `Requirement` for the structural families 0 to 6, an element or list name
// for tags 22, 25 and 27). Every other family keeps its paths, names and constants in its
// own source file, keyed by the sub-index.
//
// Everything here is a literal type, so the table (rule_table.h) is built and checked at
// compile time; no row owns memory and the table lives for the whole process.
//
// Thread safety: immutable values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/xml.h"
#include "invoice/xml/nav.h"

namespace zerqana::rules {

class Facts;

// The namespaces of the rule paths (the same URIs as the XML layer's).
namespace ns = zerqana::xml::ns;

// Stages, in evaluation order.
enum class Stage : std::uint8_t { kCen = 0, kKsa = 1 };
inline constexpr std::size_t kStageCount = 2;

// A finding's weight as the report carries it.
enum class Severity : std::uint8_t { kWarning = 0, kError = 1 };

// Family tags. Tags 0 to 6 are the structural context kinds; 9 is used by no row;
// 21 to 29 are the nine small EN 16931 document families.
namespace tag {
inline constexpr std::uint8_t kIdentity = 7;
inline constexpr std::uint8_t kKsaFields = 8;
inline constexpr std::uint8_t kUnused = 9;
inline constexpr std::uint8_t kCodeLists = 10;
inline constexpr std::uint8_t kTotals = 11;
inline constexpr std::uint8_t kKsaBuyer = 12;
inline constexpr std::uint8_t kKsaCommon = 13;
inline constexpr std::uint8_t kVat = 14;
inline constexpr std::uint8_t kKsaAdjustments = 15;
inline constexpr std::uint8_t kKsaExemptions = 16;
inline constexpr std::uint8_t kKsaCurrency = 17;
inline constexpr std::uint8_t kKsaDates = 18;
inline constexpr std::uint8_t kKsaPrepayment = 19;
inline constexpr std::uint8_t kKsaArithmetic = 20;
inline constexpr std::uint8_t kLineNetTotal = 21;          // BR-CO-10
inline constexpr std::uint8_t kTotalsDecimals = 22;        // BR-DEC-09 to BR-DEC-18
inline constexpr std::uint8_t kTaxInclusiveTotal = 23;     // BR-CO-15
inline constexpr std::uint8_t kItemName = 24;              // BR-25
inline constexpr std::uint8_t kLineAllowanceDecimals = 25; // BR-DEC-24, BR-DEC-25
inline constexpr std::uint8_t kTaxTotalSum = 26;           // BR-CO-14
inline constexpr std::uint8_t kTaxAmountDecimals = 27;     // BR-DEC-13, BR-DEC-15
inline constexpr std::uint8_t kTaxCurrencySar = 28;        // BR-KSA-EN16931-02
inline constexpr std::uint8_t kTaxCurrencyTotal = 29;      // BR-KSA-EN16931-09
inline constexpr std::uint8_t kCount = 30;
}  // namespace tag

// Where a structural rule is evaluated; the value is the row's family tag.
enum class StructuralContext : std::uint8_t {
  kRoot = 0,                         // element 0, whatever its name
  kAnyPath = 1,                      // every match of the context path, anywhere
  kInvoicePath = 2,                  // the context path below an Invoice root (none else)
  kLines = 3,                        // every InvoiceLine and CreditNoteLine
  kDocumentAllowanceCharges = 4,     // the root's AllowanceCharge children
  kInvoiceLineAllowanceCharges = 5,  // InvoiceLine/AllowanceCharge anywhere
  kLineAllowanceCharges = 6,         // InvoiceLine and CreditNoteLine AllowanceCharge
};
inline constexpr std::uint8_t kStructuralContextCount = 7;

// What a structural rule requires at one context element. The nodes of a requirement are
// the elements reached from the context along `path` by child steps.
struct Requirement {
  enum class Kind : std::uint8_t {
    kPresent = 0,           // at least one node
    kNonEmpty = 1,          // some node with text of at least one byte
    kLength = 2,            // the single node's character count within [min, max]
    kAttributeLength = 3,   // the single node carrying `attribute`: its value <= max
    kTwoDecimals = 4,       // structural::scale of the nodes
    kTypeCode = 5,          // a non-empty InvoiceTypeCode or CreditNoteTypeCode child
    kNoteLength = 6,        // no text piece of a root Note above 1000 characters
    kHasLine = 7,           // an InvoiceLine or CreditNoteLine child
    kTaxCurrencyTotal = 8,  // tax totals without subtotals carry the tax currency
    kInvoicedQuantity = 9,  // an InvoicedQuantity child, no piece exactly "0"
    kNameNotDigits = 10,    // Item/Name is not made of decimal digits only
    kVatCategoryId = 11,    // a VAT category among the nodes with a cbc:ID
    kVatRate = 12,          // a VAT TaxCategory child with a rate, or category "O"
    kLineVatCategory = 13,  // a VAT Item/ClassifiedTaxCategory with a cbc:ID
    kNameAndValue = 14,     // cbc:Name and cbc:Value children
    kPaymentMeansCode = 15, // a PaymentMeansCode child on tax invoices
  };

  Kind kind = Kind::kPresent;
  QNamePath path{};
  std::uint64_t min = 0;          // kLength
  std::uint64_t max = 0;          // kLength, kAttributeLength
  std::string_view attribute{};   // kAttributeLength
  std::uint8_t non_empty_id = 0;  // kVatCategoryId: 1 when the cbc:ID must hold text

  static constexpr Requirement present(QNamePath p) { return {Kind::kPresent, p}; }
  static constexpr Requirement non_empty(QNamePath p) { return {Kind::kNonEmpty, p}; }
  static constexpr Requirement length(std::uint64_t lo, std::uint64_t hi, QNamePath p) {
    return {Kind::kLength, p, lo, hi};
  }
  static constexpr Requirement attribute_length(std::uint64_t hi, QNamePath p,
                                                std::string_view name) {
    return {Kind::kAttributeLength, p, 0, hi, name};
  }
  static constexpr Requirement two_decimals(QNamePath p) { return {Kind::kTwoDecimals, p}; }
  static constexpr Requirement type_code() { return {Kind::kTypeCode}; }
  static constexpr Requirement note_length() { return {Kind::kNoteLength}; }
  static constexpr Requirement has_line() { return {Kind::kHasLine}; }
  static constexpr Requirement tax_currency_total() { return {Kind::kTaxCurrencyTotal}; }
  static constexpr Requirement invoiced_quantity() { return {Kind::kInvoicedQuantity}; }
  static constexpr Requirement name_not_digits() { return {Kind::kNameNotDigits}; }
  static constexpr Requirement vat_category_id(std::uint8_t flag, QNamePath p) {
    return {Kind::kVatCategoryId, p, 0, 0, {}, flag};
  }
  static constexpr Requirement vat_rate() { return {Kind::kVatRate}; }
  static constexpr Requirement line_vat_category() { return {Kind::kLineVatCategory}; }
  static constexpr Requirement name_and_value() { return {Kind::kNameAndValue}; }
  static constexpr Requirement payment_means_code() { return {Kind::kPaymentMeansCode}; }

  // Whether the requirement holds at the context element (structural.cpp); never records
  // findings. MultipleValues where a single value is read and several are present,
  // InvalidBoolean from a charge indicator. A missing element is never a failure.
  RuleResult<bool> passes(Facts& facts, std::size_t context) const;
};

// What to evaluate for a row: the family tag, the rule within the family, and the
// parameters the row itself carries.
struct RuleCheck {
  std::uint8_t tag = 0;
  std::uint8_t sub = 0;
  QNamePath context_path{};   // structural kinds 1 and 2
  Requirement requirement{};  // structural tags 0 to 6
  std::string_view parameter{};  // tags 22 and 25: a cbc local name; 27: a currency list

  constexpr bool is_structural() const { return tag < kStructuralContextCount; }
};

constexpr RuleCheck structural_check(StructuralContext context, std::uint8_t sub,
                                     QNamePath path, Requirement requirement) {
  return {static_cast<std::uint8_t>(context), sub, path, requirement};
}
constexpr RuleCheck family_check(std::uint8_t family_tag, std::uint8_t sub) {
  return {family_tag, sub};
}
constexpr RuleCheck parameter_check(std::uint8_t family_tag, std::string_view parameter) {
  return {family_tag, 0, {}, {}, parameter};
}

// One row of the rule table.
struct RuleDefinition {
  std::string_view id;       // "<stage>:<row within the stage, three digits>:<code>"
  std::string_view code;     // the part of the id after the second colon
  std::string_view message;  // reported unchanged, white space at either end included
  RuleCheck check;
  Stage stage;
  Severity severity;
};

}  // namespace zerqana::rules
