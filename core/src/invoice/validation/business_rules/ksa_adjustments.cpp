// Family 15, KSA allowance and charge checks: 17 rows of stage ksa on allowance and charge
// reasons and their lengths, allowance percentages, the rates of not-subject categories,
// the buyer's other identifier, the decimals of line amounts and the item net price.
//
// Every row reads only its context and the elements below it, except the tax invoice
// guard of the other buyer ID, which Facts keeps once per run.
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/ksa_exemptions.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/structural.h"
#include "invoice/xml/nav.h"

namespace zerqana::rules {
namespace {

namespace ns = zerqana::xml::ns;
using ksa_exemptions::normalized_child;

constexpr std::size_t kMaxReasonCharacters = 1000;
constexpr bool kCharge = true;
constexpr bool kAllowance = false;

constexpr QName kAllowanceCharge[] = {{ns::kCac, "AllowanceCharge"}};
constexpr QName kLineAllowanceCharge[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "AllowanceCharge"}};
constexpr QName kItemCategory[] = {
    {ns::kCac, "InvoiceLine"}, {ns::kCac, "Item"}, {ns::kCac, "ClassifiedTaxCategory"}};
constexpr QName kAdjustmentCategory[] = {{ns::kCac, "AllowanceCharge"}, {ns::kCac, "TaxCategory"}};
constexpr QName kAdjustmentPercent[] = {
    {ns::kCac, "AllowanceCharge"}, {ns::kCac, "TaxCategory"}, {ns::kCbc, "Percent"}};
constexpr QName kSubtotalPercent[] = {{ns::kCac, "TaxTotal"},
                                      {ns::kCac, "TaxSubtotal"},
                                      {ns::kCac, "TaxCategory"},
                                      {ns::kCbc, "Percent"}};
constexpr QName kItemPercent[] = {{ns::kCac, "InvoiceLine"},
                                  {ns::kCac, "Item"},
                                  {ns::kCac, "ClassifiedTaxCategory"},
                                  {ns::kCbc, "Percent"}};
constexpr QName kLine[] = {{ns::kCac, "InvoiceLine"}};
constexpr QName kGrossPrice[] = {{ns::kCac, "InvoiceLine"},
                                 {ns::kCac, "Price"},
                                 {ns::kCac, "AllowanceCharge"},
                                 {ns::kCbc, "BaseAmount"}};
constexpr QName kBuyerVatNumber[] = {{ns::kCac, "AccountingCustomerParty"},
                                     {ns::kCac, "Party"},
                                     {ns::kCac, "PartyTaxScheme"},
                                     {ns::kCbc, "CompanyID"}};
constexpr QName kBuyerOtherId[] = {{ns::kCac, "AccountingCustomerParty"},
                                   {ns::kCac, "Party"},
                                   {ns::kCac, "PartyIdentification"},
                                   {ns::kCbc, "ID"}};
constexpr QName kLineTaxAmount[] = {{ns::kCac, "TaxTotal"}, {ns::kCbc, "TaxAmount"}};
constexpr QName kLineRoundingAmount[] = {{ns::kCac, "TaxTotal"}, {ns::kCbc, "RoundingAmount"}};

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  const bool invoice = is_invoice_root(view);
  switch (check.sub) {
    case 0: {
      if (!invoice) return ContextList{};
      const std::span<const ElementIndex> all = view.all(qname(ns::kCac, "AllowanceCharge"));
      return ContextList(all);
    }
    case 1: case 2: case 3: case 7:
      return invoice ? view.path(0, kAllowanceCharge) : ContextList{};
    case 4: case 5: case 6: case 11:
      return invoice ? view.path(0, kLineAllowanceCharge) : ContextList{};
    case 8:
      return invoice ? view.path(0, kItemCategory) : ContextList{};
    case 9: case 10:
      return invoice ? view.path(0, kAdjustmentCategory) : ContextList{};
    case 12:
      return invoice ? ContextList{0} : ContextList{};
    case 13: {
      const ElementList adjustment = view.all_path(kAdjustmentPercent);
      return joined(joined(adjustment, view.all_path(kSubtotalPercent)), view.all_path(kItemPercent));
    }
    case 14: case 15:
      return view.all_path(kLine);
    default:  // 16
      return view.all_path(kGrossPrice);
  }
}

// A percentage from 0 to 100 with at most two decimals.
RuleResult<bool> percentage(Facts& facts, std::span<const ElementIndex> nodes, std::string_view text) {
  ZQ_ASSIGN_OR_RETURN(ExactDecimal value, ExactDecimal::parse(text, facts.max_decimal_digits()));
  if (value < ExactDecimal::from_i64(0) || value > ExactDecimal::from_i64(100)) return false;
  return facts.scale(nodes);
}

// The allowance's multiplier is a percentage; a price's allowance and a charge are not
// looked at.
RuleResult<bool> allowance_percentage(Facts& facts, ElementIndex adjustment) {
  const XmlView& view = facts.view();
  const std::optional<ElementIndex> parent = view.element(adjustment).parent;
  if (parent && view.is(*parent, qname(ns::kCac, "Price"))) return true;
  ZQ_ASSIGN_OR_RETURN(bool allowance, facts.has_indicator(adjustment, kAllowance));
  if (!allowance) return true;
  const std::span<const ElementIndex> factors = view.children(adjustment, qname(ns::kCbc, "MultiplierFactorNumeric"));
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> factor, view.singleton_text(factors));
  if (!factor || (factor)->empty()) return true;
  return percentage(facts, factors, *factor);
}

// An adjustment of that kind carries the child with some text.
RuleResult<bool> reason_given(const Facts& facts, ElementIndex adjustment, bool charge,
                              std::string_view local_name) {
  const XmlView& view = facts.view();
  ZQ_ASSIGN_OR_RETURN(bool kind, facts.has_indicator(adjustment, charge));
  if (!kind) return true;
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> text,
                      view.singleton_text(view.children(adjustment, ns::kCbc, local_name)));
  return !xml::is_blank(text.value_or(""));
}

// An adjustment of that kind has a reason of 1 to 1000 characters, when it has one.
RuleResult<bool> reason_length(const Facts& facts, ElementIndex adjustment, bool charge) {
  const XmlView& view = facts.view();
  ZQ_ASSIGN_OR_RETURN(bool kind, facts.has_indicator(adjustment, charge));
  if (!kind) return true;
  const std::span<const ElementIndex> reasons = view.children(adjustment, qname(ns::kCbc, "AllowanceChargeReason"));
  if (reasons.empty()) return true;
  if (reasons.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::size_t n = text::characters(view.element(reasons[0]).text);
  return 1 <= n && n <= kMaxReasonCharacters;
}

// A not-subject category has no rate but zero (a NaN rate is no ordered value and passes).
RuleResult<bool> not_subject_rate(const XmlView& view, ElementIndex category) {
  ZQ_ASSIGN_OR_RETURN(std::string id, normalized_child(view, category, "ID"));
  if (id != "O") return true;
  for (ElementIndex percent : view.children(category, qname(ns::kCbc, "Percent"))) {
    ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(view.element(percent).text));
    if (!std::isnan(v) && v != 0.0) return false;
  }
  return true;
}

RuleResult<bool> adjustment_rate(const Facts& facts, ElementIndex category, bool charge) {
  const XmlView& view = facts.view();
  ZQ_ASSIGN_OR_RETURN(bool kind, facts.has_indicator(*view.element(category).parent, charge));
  if (!kind) return true;
  return not_subject_rate(view, category);
}

// A tax invoice names its buyer by a VAT number or by another identifier.
RuleResult<bool> buyer_identified(Facts& facts, ElementIndex root) {
  if (!facts.has_transaction("01")) return true;
  const XmlView& view = facts.view();
  if (!view.path(root, kBuyerVatNumber).empty()) return true;
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> id, view.singleton_text(view.path(root, kBuyerOtherId)));
  return !xml::is_blank(id.value_or(""));
}

RuleResult<bool> rate_value(Facts& facts, ElementIndex percent) {
  const std::string_view text = facts.view().element(percent).text;
  if (xml::is_blank(text)) return true;
  const ElementIndex nodes[] = {percent};
  RuleResult<bool> in_range = percentage(facts, nodes, text);
  if (!in_range || !*in_range) return in_range;
  return text.find('%') == std::string_view::npos;
}

// The amounts of the run's prices and price allowances, read once each: a price may hold
// many allowances, an allowance many gross prices, each a context of the net price check.
struct PriceAmounts {
  std::unordered_map<ElementIndex, RuleResult<std::optional<ExactDecimal>>> net;        // by cac:Price
  std::unordered_map<ElementIndex, RuleResult<std::optional<ExactDecimal>>> allowance;  // by cac:AllowanceCharge
};

const RuleResult<std::optional<ExactDecimal>>& kept_amount(
    Facts& facts, std::unordered_map<ElementIndex, RuleResult<std::optional<ExactDecimal>>>& kept,
    ElementIndex element, std::string_view local_name) {
  return kept_in(kept, element, [&] { return facts.amount(element, local_name); });
}

// The net price equals the gross price less the price allowance.
RuleResult<bool> net_price(Facts& facts, ElementIndex gross_element) {
  const XmlView& view = facts.view();
  const ElementIndex adjustment = *view.element(gross_element).parent;
  const ElementIndex price = *view.element(adjustment).parent;
  PriceAmounts& amounts = facts.memo<PriceAmounts>();
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> net, kept_amount(facts, amounts.net, price, "PriceAmount"));
  ZQ_ASSIGN_OR_RETURN(ExactDecimal gross,
                      ExactDecimal::parse(view.element(gross_element).text, facts.max_decimal_digits()));
  ZQ_ASSIGN_OR_RETURN(std::optional<ExactDecimal> allowance,
                      kept_amount(facts, amounts.allowance, adjustment, "Amount"));
  if (!net || !allowance) return false;
  ZQ_ASSIGN_OR_RETURN(ExactDecimal expected, ExactDecimal::subtract(gross, *allowance, facts.max_decimal_digits()));
  return *net == expected;
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0: return allowance_percentage(facts, context);
    case 1: case 4: return reason_given(facts, context, kCharge, "AllowanceChargeReasonCode");
    case 2: case 5: return reason_given(facts, context, kCharge, "AllowanceChargeReason");
    case 3: case 6: return reason_length(facts, context, kCharge);
    case 7: case 11: return reason_length(facts, context, kAllowance);
    case 8: return not_subject_rate(view, context);
    case 9: return adjustment_rate(facts, context, kAllowance);
    case 10: return adjustment_rate(facts, context, kCharge);
    case 12: return buyer_identified(facts, context);
    case 13: return rate_value(facts, context);
    case 14: return facts.scale(view.path(context, kLineTaxAmount));
    case 15: return facts.scale(view.path(context, kLineRoundingAmount));
    default: return net_price(facts, context);  // 16
  }
}

}  // namespace

const Family families::kKsaAdjustments{&contexts, &passes};

}  // namespace zerqana::rules
