// Family 19, KSA prepayment checks: 15 rows of stage ksa on invoices that deduct earlier
// prepayments. A prepayment travels as an extra invoice line: its cac:DocumentReference
// names the prepayment invoice (type code 386) and its tax subtotal carries the prepaid
// taxable amount, tax amount, category and rate; cbc:PrepaidAmount carries the total.
//
// Whether the prepaid amount is positive decides which rows have contexts at all (subs 1
// and 2 without a positive amount, subs 3 to 14 with one); it is read once per run.
//
// Number kinds follow the authority's rules: the prepaid total and the rates are exact
// decimals, the subtotal amounts IEEE doubles, and amounts are compared through their
// two-decimal forms.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/ksa_numbers.h"
#include "invoice/validation/business_rules/structural.h"
#include "invoice/validation/business_rules/xpath_number.h"

namespace zerqana::rules::families {
namespace {

using ksa_numbers::any_positive;
using ksa_numbers::any_zero;
using ksa_numbers::single_decimal;

// Read from the root; a positive value here turns subs 3 to 14 on and subs 1 and 2 off (see
// contexts).
constexpr QName kPrepaidAmount[] = {{ns::kCac, "LegalMonetaryTotal"}, {ns::kCbc, "PrepaidAmount"}};
constexpr QName kReferences[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "DocumentReference"}};
// Contexts of subs 1, 2 and 9 to 14: every tax subtotal of every line.
constexpr QName kSubtotals[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}};
// These two lists span all lines; total sums each one and compares the result with the prepaid
// amount.
constexpr QName kSubtotalTaxable[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"},
                                      {ns::kCac, "TaxSubtotal"}, {ns::kCbc, "TaxableAmount"}};
constexpr QName kSubtotalTax[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"},
                                  {ns::kCac, "TaxSubtotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kReferenceTypeCodes[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "DocumentReference"},
                                         {ns::kCbc, "DocumentTypeCode"}};
constexpr QName kLines[] = {{ns::kCac, "InvoiceLine"}};
constexpr QName kTaxAmount[] = {{ns::kCbc, "TaxAmount"}};
constexpr QName kTaxableAmount[] = {{ns::kCbc, "TaxableAmount"}};
constexpr QName kCategoryPercent[] = {{ns::kCac, "TaxCategory"}, {ns::kCbc, "Percent"}};
constexpr QName kTypeCode[] = {{ns::kCbc, "DocumentTypeCode"}};
constexpr QName kLineNet[] = {{ns::kCbc, "LineExtensionAmount"}};
constexpr QName kLineTax[] = {{ns::kCac, "TaxTotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kLineRounding[] = {{ns::kCac, "TaxTotal"}, {ns::kCbc, "RoundingAmount"}};
constexpr QName kLinePrice[] = {{ns::kCac, "Price"}, {ns::kCbc, "PriceAmount"}};
constexpr QName kLineChargeAmounts[] = {{ns::kCac, "AllowanceCharge"}, {ns::kCbc, "Amount"}};
constexpr QName kLineSubtotalTax[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kLineSubtotalPercent[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                                          {ns::kCac, "TaxCategory"}, {ns::kCbc, "Percent"}};
constexpr QName kLineSubtotalTaxable[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                                          {ns::kCbc, "TaxableAmount"}};
constexpr QName kLineSubtotalCategoryId[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"},
                                             {ns::kCac, "TaxCategory"}, {ns::kCbc, "ID"}};

// all_prepayment_codes and total compare the raw text with this, so " 386 " fails there; type_code
// also accepts it after normalising.
constexpr std::string_view kPrepaymentTypeCode = "386";

// Document-wide values of the family, read once per run.
struct PrepaymentMemo {
  // Kept as an optional result so that an unreadable PrepaidAmount is also read only once and
  // gives every sub the same error.
  std::optional<RuleResult<bool>> positive;  // some prepaid amount above 0
  // Per line, the line-level part of subs 4 and 5: one line may carry many prepayment
  // references, and its amounts are read once, not at each of them.
  std::unordered_map<ElementIndex, RuleResult<bool>> line_amounts_zero;
  std::unordered_map<ElementIndex, RuleResult<bool>> line_charges_zero;
  std::unordered_map<ElementIndex, bool> line_complete;  // sub 8, per line
};

// True when some root PrepaidAmount text reads above 0. A text that is no xs:double, met before
// such a value, is the error, and that error is memoised for the run too.
RuleResult<bool> prepaid_positive(Facts& facts) {
  PrepaymentMemo& memo = facts.memo<PrepaymentMemo>();
  if (!memo.positive) memo.positive = any_positive(facts.view(), facts.view().path(0, kPrepaidAmount));
  return *memo.positive;
}

// The texts as doubles added in document order, starting from the first value; 0 for none.
RuleResult<double> sum_double(const XmlView& view, std::span<const ElementIndex> nodes) {
  double sum = 0;
  bool first = true;
  for (ElementIndex node : nodes) {
    ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(view.element(node).text));
    sum = first ? v : sum + v;
    first = false;
  }
  return sum;
}

// No node: NaN; one: the two-decimal form of its double; two or more: MultipleValues.
RuleResult<FormattedNumber> formatted_double(const Facts& facts, std::span<const ElementIndex> nodes) {
  if (nodes.empty()) return FormattedNumber(FormattedNumber::NaN{});
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(facts.view().element(nodes.front()).text));
  return FormattedNumber::from_double(v, facts.max_decimal_digits());
}

// The normalized text of the single node; the empty text for none.
RuleResult<std::string> single_normalized(const XmlView& view, std::span<const ElementIndex> nodes) {
  if (nodes.empty()) return std::string();
  if (nodes.size() > 1) return Err(FailureKind::MultipleValues{});
  return xml::normalize_space(view.element(nodes.front()).text);
}

RuleResult<std::string> category_code(const XmlView& view, ElementIndex category) {
  return single_normalized(view, view.children(category, qname(ns::kCbc, "ID")));
}

// Whether the subtotal is one whose tax must be zero (no standard-rated category).
RuleResult<bool> zero_branch(const XmlView& view, ElementIndex subtotal) {
  bool has_o = false;
  bool has_e_or_z = false;
  for (ElementIndex category : view.children(subtotal, qname(ns::kCac, "TaxCategory"))) {
    // Kept as a Result: a moved-out string compared with literals trips GCC 12's
    // maybe-uninitialized warning.
    RuleResult<std::string> code = category_code(view, category);
    if (!code) return Err(std::move(code).error());
    if (*code == "S") return false;
    has_o = has_o || *code == "O";
    has_e_or_z = has_e_or_z || *code == "E" || *code == "Z";
  }
  const ElementList percents = view.path(subtotal, kCategoryPercent);
  if (has_o && percents.empty()) return true;
  if (has_e_or_z) return true;
  ZQ_ASSIGN_OR_RETURN(std::string percent, single_normalized(view, percents));
  return percent.empty();
}

// Sub 0; a root other than Invoice passes. The prepaid amount is an exact decimal and the subtotal
// sums are doubles, compared through their two-decimal forms. Example: PrepaidAmount 115.00 with
// one subtotal whose TaxableAmount is 100 and TaxAmount 15: st + sx is 115, the forms agree, and
// the check passes.
RuleResult<bool> total(Facts& facts) {
  const XmlView& view = facts.view();
  if (!is_invoice_root(view)) return true;
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> read,
                      single_decimal(view, view.path(0, kPrepaidAmount), facts.max_decimal_digits()));
  const ExactDecimal prepaid = read.value_or(ExactDecimal{});
  const ElementList taxable = view.path(0, kSubtotalTaxable);
  const ElementList tax = view.path(0, kSubtotalTax);
  // A zero prepaid amount allows no line subtotal amounts at all, whatever their values.
  if (prepaid.is_zero() && (!taxable.empty() || !tax.empty())) return false;
  ZQ_ASSIGN_OR_RETURN(double st, sum_double(view, taxable));
  ZQ_ASSIGN_OR_RETURN(double sx, sum_double(view, tax));
  // The type codes are checked only when the prepaid amount is non-zero and both sums are
  // positive; then every reference's raw code must be exactly the prepayment code.
  if (!prepaid.is_zero() && st > 0 && sx > 0) {
    for (ElementIndex code : view.path(0, kReferenceTypeCodes)) {
      if (view.element(code).text != kPrepaymentTypeCode) return false;
    }
  }
  ZQ_ASSIGN_OR_RETURN(FormattedNumber sum, FormattedNumber::from_double(st + sx, facts.max_decimal_digits()));
  return FormattedNumber::from_decimal(prepaid) == sum;
}

// Subs 1 and 9. A subtotal that zero_branch rejects passes, and an error from zero_branch is
// passed on.
RuleResult<bool> zero_tax(Facts& facts, ElementIndex subtotal) {
  const XmlView& view = facts.view();
  RuleResult<bool> zero = zero_branch(view, subtotal);
  if (!zero || !*zero) return zero ? RuleResult<bool>(true) : zero;
  ZQ_ASSIGN_OR_RETURN(FormattedNumber ta, formatted_double(facts, view.path(subtotal, kTaxAmount)));
  // The taxable amount must be a decimal; its value does not enter the comparison.
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> taxable,
                      single_decimal(view, view.path(subtotal, kTaxableAmount), facts.max_decimal_digits()));
  // So an absent TaxAmount (NaN) passes only when TaxableAmount is absent too, and a present
  // TaxAmount is compared with the Finite form.
  const FormattedNumber expected =
      taxable ? FormattedNumber(FormattedNumber::Finite{}) : FormattedNumber(FormattedNumber::NaN{});
  return ta == expected;
}

// Subs 2 and 10, the converse of zero_tax: subtotals that zero_branch accepts pass, and the rest
// need a Percent text and a tax amount that matches the taxable amount times the VAT rate.
RuleResult<bool> rate(Facts& facts, ElementIndex subtotal) {
  const XmlView& view = facts.view();
  const std::size_t digits = facts.max_decimal_digits();
  RuleResult<bool> zero = zero_branch(view, subtotal);
  if (!zero || *zero) return zero;
  ZQ_ASSIGN_OR_RETURN(std::string percent, single_normalized(view, view.path(subtotal, kCategoryPercent)));
  if (percent.empty()) return false;
  ZQ_ASSIGN_OR_RETURN(FormattedNumber ta, formatted_double(facts, view.path(subtotal, kTaxAmount)));
  const ElementList taxable = view.path(subtotal, kTaxableAmount);
  if (taxable.size() > 1) return Err(FailureKind::MultipleValues{});
  std::optional<double> t;
  if (!taxable.empty()) {
    ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(view.element(taxable.front()).text));
    t = v;
  }
  std::optional<ExactDecimal> r;
  // The rate is the Percent of the one VAT category (per structural::is_vat) that has one; a
  // second such rate gives MultipleValues, and categories that are not VAT are skipped.
  for (ElementIndex category : view.children(subtotal, qname(ns::kCac, "TaxCategory"))) {
    RuleResult<bool> vat = structural::is_vat(view, category);
    if (!vat) return vat;
    if (!*vat) continue;
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> one,
                        single_decimal(view, view.children(category, qname(ns::kCbc, "Percent")), digits));
    if (!one) continue;
    if (r) return Err(FailureKind::MultipleValues{});
    r = std::move(*one);
  }
  // Without a rate or a taxable amount, the subtotal passes only when its TaxAmount is absent as
  // well.
  if (!r || !t) return ta.get_if<FormattedNumber::NaN>() != nullptr;
  // Example: taxable 100 at rate 15 gives (1500 / 100) * 100 + 0.01 = 1500.01; xpath_round gives
  // 1500 and e is 15, so a TaxAmount whose two-decimal form is 14.99, 15.01 or 15.00 passes, while
  // 15.02 fails.
  const double v = ((*t * ExactDecimal::to_double(*r)) / 100) * 100 + 0.01;
  const double e = xpath_round(v) / 100;
  for (const double candidate : {e - 0.01, e + 0.01, e}) {
    ZQ_ASSIGN_OR_RETURN(FormattedNumber f, FormattedNumber::from_double(candidate, digits));
    if (ta == f) return true;
  }
  return false;
}

// True when no texts are given, or every one is exactly the prepayment type code.
bool all_prepayment_codes(const XmlView& view, std::span<const ElementIndex> codes) {
  for (ElementIndex code : codes) {
    if (view.element(code).text != kPrepaymentTypeCode) return false;
  }
  return true;
}

// Sub 3. No code, or only raw "386" codes, pass at once; a single " 386 " passes after
// normalising; "380" fails; and "386" beside "380" gives MultipleValues.
RuleResult<bool> type_code(const XmlView& view, ElementIndex reference) {
  const ElementList codes = view.path(reference, kTypeCode);
  if (codes.empty() || all_prepayment_codes(view, codes)) return true;
  ZQ_ASSIGN_OR_RETURN(std::string code, single_normalized(view, codes));
  return code == kPrepaymentTypeCode;
}

ElementIndex line_of(const XmlView& view, ElementIndex reference) {
  const std::optional<ElementIndex> line = view.element(reference).parent;
  if (!line) throw std::logic_error("a prepayment reference without its line");
  return *line;
}

// Sub 4's line check: the net amount, line tax, rounding amount and price must each have at least
// one value equal to 0, taken in that order. A path with no node fails, and the first unreadable
// text before a zero is the error.
RuleResult<bool> line_amounts_zero(const XmlView& view, ElementIndex line) {
  for (QNamePath path : {QNamePath(kLineNet), QNamePath(kLineTax), QNamePath(kLineRounding), QNamePath(kLinePrice)}) {
    RuleResult<bool> zero = any_zero(view, view.path(line, path));
    if (!zero || !*zero) return zero;
  }
  return true;
}

// Sub 5's line check: a line with no AllowanceCharge passes; otherwise some charge Amount must
// read as 0.
RuleResult<bool> line_charges_zero(const XmlView& view, ElementIndex line) {
  if (view.children(line, qname(ns::kCac, "AllowanceCharge")).empty()) return true;
  return any_zero(view, view.path(line, kLineChargeAmounts));
}

// A reference whose type codes are not all raw "386" passes untouched, while one with no code is
// still checked. The checked references share one result per line through kept_in and the given
// memo map.
RuleResult<bool> per_line(Facts& facts, std::unordered_map<ElementIndex, RuleResult<bool>>& kept, ElementIndex reference,
                          RuleResult<bool> (*check)(const XmlView&, ElementIndex)) {
  const XmlView& view = facts.view();
  if (!all_prepayment_codes(view, view.path(reference, kTypeCode))) return true;
  const ElementIndex line = line_of(view, reference);
  return kept_in(kept, line, [&] { return check(view, line); });
}

// Sub 6 checks presence only: each of the four cbc children must exist, whatever its text.
bool reference_complete(const XmlView& view, ElementIndex reference) {
  for (std::string_view name : {"ID", "IssueDate", "IssueTime", "DocumentTypeCode"}) {
    if (view.children(reference, ns::kCbc, name).empty()) return false;
  }
  return true;
}

// Sub 8: the line needs at least one subtotal tax amount, percent, taxable amount and category ID
// under its tax totals.
bool line_complete(const XmlView& view, ElementIndex line) {
  for (QNamePath path : {QNamePath(kLineSubtotalTax), QNamePath(kLineSubtotalPercent),
                         QNamePath(kLineSubtotalTaxable), QNamePath(kLineSubtotalCategoryId)}) {
    if (view.path(line, path).empty()) return false;
  }
  return true;
}

// Sub 11 puts TaxableAmount and then TaxAmount through facts.scale; a false or an error on the
// first stops there.
RuleResult<bool> two_decimals(Facts& facts, ElementIndex subtotal) {
  const XmlView& view = facts.view();
  RuleResult<bool> taxable = facts.scale(view.path(subtotal, kTaxableAmount));
  if (!taxable || !*taxable) return taxable;
  return facts.scale(view.path(subtotal, kTaxAmount));
}

// Subs 12 to 14. The first category that has this code and that is_vat accepts decides: the
// subtotal's single Percent must be present and zero. A category with the code that is not VAT is
// skipped, and with no deciding category the subtotal passes. An unreadable category ID met on the
// way is the error.
RuleResult<bool> rate_zero(Facts& facts, ElementIndex subtotal, std::string_view letter) {
  const XmlView& view = facts.view();
  for (ElementIndex category : view.children(subtotal, qname(ns::kCac, "TaxCategory"))) {
    ZQ_ASSIGN_OR_RETURN(std::string code, category_code(view, category));
    if (code != letter) continue;
    RuleResult<bool> vat = structural::is_vat(view, category);
    if (!vat) return vat;
    if (!*vat) continue;
    ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> percent,
                        single_decimal(view, view.path(subtotal, kCategoryPercent), facts.max_decimal_digits()));
    return percent && (percent)->is_zero();
  }
  return true;
}

// Sub 0 takes its contexts from document_root whatever the root is. Every other sub needs an
// Invoice root and is gated by prepaid_positive: subs 1 and 2 run only without a positive prepaid
// amount, subs 3 to 14 only with one. So subs 1 and 9, and subs 2 and 10, share their check and
// differ only by this gate.
RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  if (check.sub == 0) return document_root(view);
  if (!is_invoice_root(view)) return ContextList{};
  ZQ_ASSIGN_OR_RETURN(bool positive, prepaid_positive(facts));
  const bool wanted = check.sub >= 3;
  if (positive != wanted) return ContextList{};
  switch (check.sub) {
    case 1: case 2: case 9: case 10: case 11: case 12: case 13: case 14:
      return view.path(0, kSubtotals);
    case 3: case 4: case 5: case 6: case 8:
      return view.path(0, kReferences);
    // Lines are selected only when no line carries a DocumentReference, and passes fails each one,
    // so a positive prepaid amount with no referencing line fails once per line.
    case 7:
      if (!view.path(0, kReferences).empty()) return ContextList{};
      return view.path(0, kLines);
    default:
      throw std::logic_error("KSA prepayment check: unknown sub-index");
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0: return total(facts);
    case 1: case 9: return zero_tax(facts, context);
    case 2: case 10: return rate(facts, context);
    case 3: return type_code(view, context);
    case 4: return per_line(facts, facts.memo<PrepaymentMemo>().line_amounts_zero, context, &line_amounts_zero);
    case 5: return per_line(facts, facts.memo<PrepaymentMemo>().line_charges_zero, context, &line_charges_zero);
    case 6: return reference_complete(view, context);
    case 7: return false;
    case 8: {
      // Sub 8 is worked out once per line, however many references that line carries.
      const ElementIndex line = line_of(view, context);
      return kept_in(facts.memo<PrepaymentMemo>().line_complete, line, [&] { return line_complete(view, line); });
    }
    case 11: return two_decimals(facts, context);
    case 12: return rate_zero(facts, context, "Z");
    case 13: return rate_zero(facts, context, "E");
    case 14: return rate_zero(facts, context, "O");
    default: throw std::logic_error("KSA prepayment check: unknown sub-index");
  }
}

}  // namespace

const Family kKsaPrepayment{&contexts, &passes};

}  // namespace zerqana::rules::families
