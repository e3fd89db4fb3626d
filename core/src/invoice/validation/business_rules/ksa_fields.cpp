// Family 8, KSA field checks: 10 rows of stage ksa on the invoice type code and its
// transaction code, the business process, tax totals with subtotals, allowance and charge
// percentages against base amounts, price-level charges and the price base quantity.
#include <stdexcept>
#include <string>
#include <string_view>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/field_checks.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/structural.h"

namespace zerqana::rules::families {
namespace {

namespace ns = zerqana::xml::ns;

using code_lists::kKsaInvoiceTypes;

// Sub 3 passes only when the root has exactly one cbc:ProfileID whose whitespace-normalised text
// equals this; an absent ProfileID fails.
constexpr std::string_view kReportingProcess = "reporting:1.0";
// Sub 8 bounds the price base quantity's unitCode by this many characters as counted by
// text::characters, not by bytes.
constexpr std::size_t kMaxUnitCodeCharacters = 127;

constexpr QName kInvoiceBaseAmount[] = {
    {kInvoiceNamespace, "Invoice"}, {ns::kCac, "AllowanceCharge"}, {ns::kCbc, "BaseAmount"}};
constexpr QName kLineBaseAmount[] = {
    {ns::kCac, "InvoiceLine"}, {ns::kCac, "AllowanceCharge"}, {ns::kCbc, "BaseAmount"}};
// Contexts of sub 6, each of which must have a cbc:BaseAmount sibling under its own
// AllowanceCharge.
constexpr QName kMultiplier[] = {{ns::kCac, "AllowanceCharge"}, {ns::kCbc, "MultiplierFactorNumeric"}};
constexpr QName kPriceAllowanceCharge[] = {
    {ns::kCac, "InvoiceLine"}, {ns::kCac, "Price"}, {ns::kCac, "AllowanceCharge"}};
constexpr QName kPriceBaseQuantity[] = {{ns::kCac, "Price"}, {ns::kCbc, "BaseQuantity"}};
constexpr QName kLineBaseQuantity[] = {
    {ns::kCac, "InvoiceLine"}, {ns::kCac, "Price"}, {ns::kCbc, "BaseQuantity"}};

// 01 or 02 followed by 5 to 7 flags of 0 or 1.
bool is_transaction_code(std::string_view name) {
  // Example: "0110000" has 7 characters, the prefix "01" and five flags, so it passes; "01100002"
  // fails on the '2' and "011000" on its length. A multi-byte character can't pass, since the loop
  // below refuses any byte but '0' or '1'.
  const std::size_t n = text::characters(name);
  if (n < 7 || n > 9) return false;
  if (name.substr(0, 2) != "01" && name.substr(0, 2) != "02") return false;
  for (char c : name.substr(2)) {
    if (c != '0' && c != '1') return false;
  }
  return true;
}

// A context with no parent is a logic error, not a rule failure: by their paths, the contexts of
// subs 5 and 6 are children of an AllowanceCharge.
ElementIndex parent_of(const XmlView& view, ElementIndex element) {
  const std::optional<ElementIndex> parent = view.element(element).parent;
  if (!parent) throw std::logic_error("selected allowance child has no parent");
  return *parent;
}

ContextList all_of(const XmlView& view, std::string_view namespace_uri, std::string_view name) {
  std::span<const ElementIndex> all = view.all(namespace_uri, name);
  return ContextList(all);
}

// Subs 3 and 4 have the root (index 0) as their only context, and only when it is an Invoice; an
// unknown sub gets no contexts, so it reports nothing.
RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
    case 1:
    case 2: return all_of(view, ns::kCbc, "InvoiceTypeCode");
    case 3:
    case 4: return is_invoice_root(view) ? ContextList{0} : ContextList{};
    case 5: return joined(view.all_path(kInvoiceBaseAmount), view.all_path(kLineBaseAmount));
    case 6: return view.all_path(kMultiplier);
    case 7: return view.all_path(kPriceAllowanceCharge);
    case 8: return all_of(view, ns::kCac, "InvoiceLine");
    case 9: return view.all_path(kLineBaseQuantity);
    default: return ContextList{};
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0: {
      // Normalising first lets a code with surrounding whitespace pass, and a space left inside
      // means more than one token, which fails. The code is searched for with a space on each side
      // so that it can only match a whole space-separated entry of kKsaInvoiceTypes, not part of a
      // longer one.
      const std::string v = xml::normalize_space(view.element(context).text);
      if (v.find(' ') != std::string::npos) return false;
      return kKsaInvoiceTypes.find(" " + v + " ") != std::string_view::npos;
    }
    case 1: return is_transaction_code(view.attribute(context, "name").value_or(""));
    case 2: {
      // Only the length is checked here, so a name such as "abcdefgh" passes this sub while
      // failing sub 1.
      const std::size_t n = text::characters(view.attribute(context, "name").value_or(""));
      return n >= 7 && n <= 9;
    }
    case 3: {
      ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> profile,
                          view.singleton_text(view.children(context, qname(ns::kCbc, "ProfileID"))));
      return profile.has_value() && xml::normalized_equals(*profile, kReportingProcess);
    }
    case 4: {
      // has_child counts as 0 or 1, so this counts TaxTotals that have at least one subtotal, not
      // subtotals: two TaxTotals that both have subtotals give 2 and fail; one with and one
      // without give 1 and pass.
      std::size_t with_subtotals = 0;
      for (ElementIndex total : view.children(context, qname(ns::kCac, "TaxTotal"))) {
        with_subtotals += fields::has_child(view, total, ns::kCac, "TaxSubtotal");
      }
      return with_subtotals == 1;
    }
    case 5:
      // The name index answers in a binary search; a scan of the parent's children at each
      // of its many BaseAmount (or multiplier) children would be quadratic.
      return !view.children(parent_of(view, context), qname(ns::kCbc, "MultiplierFactorNumeric")).empty();
    case 6: return !view.children(parent_of(view, context), qname(ns::kCbc, "BaseAmount")).empty();
    case 7: {
      ZQ_ASSIGN_OR_RETURN(bool charge, facts.has_indicator(context, true));
      return !charge;
    }
    case 8: {
      ZQ_ASSIGN_OR_RETURN(std::string_view unit,
                          fields::single_attribute(view, view.path(context, kPriceBaseQuantity), "unitCode"));
      return text::characters(unit) <= kMaxUnitCodeCharacters;
    }
    case 9: {
      const std::string_view quantity = view.element(context).text;
      // The empty check is on the raw text: whitespace-only text goes to parse_double, which trims
      // it to nothing and refuses it, so it fails. Text that is no xs:double gives false, not an
      // error; NaN fails the comparison, INF passes, and 0 or a negative value fails.
      if (quantity.empty()) return true;
      RuleResult<double> value = decimal::parse_double(quantity);
      return value && *value > 0;
    }
    default: return true;
  }
}

}  // namespace

const Family kKsaFields{&contexts, &passes};

}  // namespace zerqana::rules::families
