// Family 16, KSA exemption checks: 18 rows of stage ksa on VAT category codes, exemption
// reason codes and texts of document and prepayment categories, the standard rates 5 and
// 15 and attachment MIME codes.
//
// Rows 8 to 17 look only at documents that carry a standard-rate VAT category somewhere
// (a document or line category, or the category of an allowance or charge). Their
// context list is the row's own category list once for every such standard-rate
// category, so a document with two of them reports every failing category twice, as the
// authority's validator does. That standard-rate list does not depend on the row or the
// context: it is gathered once per run (memo below).
#include "invoice/validation/business_rules/ksa_exemptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/structural.h"
#include "invoice/xml/nav.h"

namespace zerqana::rules {
namespace ksa_exemptions {

namespace ns = zerqana::xml::ns;

RuleResult<std::string> normalized_child(const XmlView& view, ElementIndex element,
                                         std::string_view local_name) {
  const std::span<const ElementIndex> children = view.children(element, ns::kCbc, local_name);
  if (children.empty()) return std::string();
  if (children.size() > 1) return Err(FailureKind::MultipleValues{});
  return xml::normalize_space(view.element(children[0]).text);
}

}  // namespace ksa_exemptions

namespace {

namespace ns = zerqana::xml::ns;
using ksa_exemptions::normalized_child;

using code_lists::kKsaCategoryCodes;
using code_lists::kMimeCodes;
using code_lists::kExemptReasons;
using code_lists::kOutOfScopeReasons;
using code_lists::kZeroReasonsShort;
using code_lists::kZeroReasonsLong;

constexpr std::string_view kLettersZeo[] = {"Z", "E", "O"};
constexpr std::string_view kLetterS[] = {"S"};
constexpr std::string_view kLetterZ[] = {"Z"};
constexpr std::string_view kLetterE[] = {"E"};
constexpr std::string_view kLetterO[] = {"O"};

constexpr QName kDocumentCategory[] = {
    {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCac, "TaxCategory"}};
constexpr QName kInvoiceDocumentCategory[] = {{ns::kInvoice, "Invoice"},
                                              {ns::kCac, "TaxTotal"},
                                              {ns::kCac, "TaxSubtotal"},
                                              {ns::kCac, "TaxCategory"}};
constexpr QName kLineCategory[] = {{ns::kCac, "InvoiceLine"},
                                   {ns::kCac, "TaxTotal"},
                                   {ns::kCac, "TaxSubtotal"},
                                   {ns::kCac, "TaxCategory"}};
constexpr QName kAdjustmentCategory[] = {{ns::kCac, "AllowanceCharge"}, {ns::kCac, "TaxCategory"}};
constexpr QName kItemCategory[] = {
    {ns::kCac, "InvoiceLine"}, {ns::kCac, "Item"}, {ns::kCac, "ClassifiedTaxCategory"}};
constexpr QName kAttachmentObject[] = {{ns::kCac, "AdditionalDocumentReference"},
                                       {ns::kCac, "Attachment"},
                                       {ns::kCbc, "EmbeddedDocumentBinaryObject"}};

// The categories among `nodes` (kept in their order) whose ID is one of `letters`, and,
// with `check_vat`, that belong to the VAT scheme.
RuleResult<ContextList> select_categories(const XmlView& view, std::span<const ElementIndex> nodes,
                                          std::span<const std::string_view> letters, bool check_vat) {
  ContextList out;
  for (ElementIndex node : nodes) {
    ZQ_ASSIGN_OR_RETURN(std::string id, normalized_child(view, node, "ID"));
    if (std::find(letters.begin(), letters.end(), id) == letters.end()) continue;
    if (check_vat) {
      ZQ_ASSIGN_OR_RETURN(bool vat, structural::is_vat(view, node));
      if (!vat) continue;
    }
    out.push_back(node);
  }
  return out;
}

// The `ID` children of the categories below the root, in document order.
ContextList category_ids(const XmlView& view) {
  ContextList ids;
  for (QNamePath path : {QNamePath(kDocumentCategory), QNamePath(kLineCategory),
                         QNamePath(kAdjustmentCategory), QNamePath(kItemCategory)}) {
    for (ElementIndex category : view.path(0, path)) {
      for (ElementIndex id : view.children(category, qname(ns::kCbc, "ID"))) ids.push_back(id);
    }
  }
  return in_document_order(std::move(ids));
}

// The standard-rate VAT categories of the whole document, gathered once per run.
struct StandardRateMemo {
  std::optional<RuleResult<ContextList>> categories;
};

RuleResult<ContextList> gather_standard_rate(const Facts& facts) {
  const XmlView& view = facts.view();
  ContextList candidates;
  for (ElementIndex category : view.all_path(kAdjustmentCategory)) {
    const ElementIndex adjustment = *view.element(category).parent;
    ZQ_ASSIGN_OR_RETURN(bool allowance, facts.has_indicator(adjustment, false));
    if (!allowance) {
      ZQ_ASSIGN_OR_RETURN(bool charge, facts.has_indicator(adjustment, true));
      if (!charge) continue;
    }
    candidates.push_back(category);
  }
  for (QNamePath path : {QNamePath(kDocumentCategory), QNamePath(kItemCategory)}) {
    const ElementList more = view.all_path(path);
    candidates.append(more);
  }
  candidates = in_document_order(std::move(candidates));
  return select_categories(view, candidates, kLetterS, true);
}

const RuleResult<ContextList>& standard_rate_categories(Facts& facts) {
  StandardRateMemo& memo = facts.memo<StandardRateMemo>();
  if (!memo.categories) memo.categories.emplace(gather_standard_rate(facts));
  return *memo.categories;
}

RuleResult<ContextList> standard_rate_contexts(Facts& facts, std::uint8_t sub) {
  const XmlView& view = facts.view();
  const RuleResult<ContextList>& standard = standard_rate_categories(facts);
  if (!standard) return Err(standard.error());
  if (standard->empty() || !is_invoice_root(view)) return ContextList{};
  QNamePath path = kLineCategory;
  std::span<const std::string_view> letters = kLetterS;
  switch (sub) {
    case 8: path = kAdjustmentCategory; break;
    case 9: path = kDocumentCategory; break;
    case 10: path = kItemCategory; break;
    case 11: break;
    case 12: letters = kLetterZ; break;
    case 13: letters = kLetterE; break;
    case 14: letters = kLetterO; break;
    default: letters = kLettersZeo; break;  // 15 to 17
  }
  return select_categories(view, view.path(0, path), letters, true);  // once per standard category
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
      if (!is_invoice_root(view)) return ContextList{};
      return category_ids(view);
    case 1:
      return select_categories(view, view.path(0, kDocumentCategory), kLettersZeo, false);
    case 2:
      return view.all_path(kAttachmentObject);
    case 3: case 4: case 5: case 6: case 7:
      return select_categories(view, view.all_path(kInvoiceDocumentCategory), kLettersZeo, false);
    default:
      return standard_rate_contexts(facts, check.sub);
  }
}

// ---- Checks.

// The single `TaxExemptionReason` child has 1 to 1000 characters; none passes.
RuleResult<bool> reason_length(const XmlView& view, ElementIndex category) {
  const std::span<const ElementIndex> reasons = view.children(category, qname(ns::kCbc, "TaxExemptionReason"));
  if (reasons.empty()) return true;
  if (reasons.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::size_t n = text::characters(view.element(reasons[0]).text);
  return 1 <= n && n <= 1000;
}

RuleResult<bool> has_nonempty_child(const XmlView& view, ElementIndex element, std::string_view local_name) {
  ZQ_ASSIGN_OR_RETURN(std::string value, normalized_child(view, element, local_name));
  return !value.empty();
}

// A category with a reason code must also give the reason text.
RuleResult<bool> reason_text_given(const XmlView& view, ElementIndex category) {
  if (view.children(category, qname(ns::kCbc, "TaxExemptionReasonCode")).empty()) return true;
  return has_nonempty_child(view, category, "TaxExemptionReason");
}

// The reason code, when given, is one of the codes of the category's list.
RuleResult<bool> reason_code_listed(const XmlView& view, ElementIndex category,
                                    std::string_view zero_reasons) {
  ZQ_ASSIGN_OR_RETURN(std::string reason, normalized_child(view, category, "TaxExemptionReasonCode"));
  if (reason.empty()) return true;
  if (reason.find(' ') != std::string::npos) return false;
  // Kept as a Result: a moved-out string compared with literals trips GCC 12's
  // maybe-uninitialized warning.
  RuleResult<std::string> id = normalized_child(view, category, "ID");
  if (!id) return Err(std::move(id).error());
  std::string_view list;
  if (*id == "E") list = kExemptReasons;
  else if (*id == "O") list = kOutOfScopeReasons;
  else if (*id == "Z") list = zero_reasons;
  else return false;
  return code_lists::listed(list, reason);
}

// A category of that letter carries a reason code.
RuleResult<bool> reason_code_given(const XmlView& view, ElementIndex category, std::string_view letter) {
  ZQ_ASSIGN_OR_RETURN(std::string id, normalized_child(view, category, "ID"));
  if (id != letter) return true;
  return has_nonempty_child(view, category, "TaxExemptionReasonCode");
}

// A standard rate is 15 (any fraction of it) or exactly 5.
RuleResult<bool> standard_rate(const XmlView& view, ElementIndex category) {
  const std::span<const ElementIndex> percents = view.children(category, qname(ns::kCbc, "Percent"));
  if (percents.empty()) return true;
  if (percents.size() > 1) return Err(FailureKind::MultipleValues{});
  ZQ_ASSIGN_OR_RETURN(double v, decimal::parse_double(view.element(percents[0]).text));
  return std::floor(v) == 15.0 || v == 5.0;
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
      return kKsaCategoryCodes.find(view.element(context).text) != std::string_view::npos;
    case 1:
    case 17:
      return reason_length(view, context);
    case 2:
      return code_lists::listed(kMimeCodes, view.attribute(context, "mimeCode").value_or(""));
    case 3:
    case 15:
      return reason_text_given(view, context);
    case 4:
      return reason_code_listed(view, context, kZeroReasonsLong);
    case 16:
      return reason_code_listed(view, context, kZeroReasonsShort);
    case 5:
      return reason_code_given(view, context, "O");
    case 6:
      return reason_code_given(view, context, "E");
    case 7:
      return reason_code_given(view, context, "Z");
    case 8: case 9: case 10: case 11:
      return standard_rate(view, context);
    default:  // 12 to 14
      return has_nonempty_child(view, context, "TaxExemptionReasonCode");
  }
}

// The standard-rate selections (sub-indexes 8 to 17) stand for their targets once for each
// standard-rate category.
RuleResult<std::size_t> repeats(Facts& facts, const RuleCheck& check) {
  if (check.sub < 8) return std::size_t{1};
  const RuleResult<ContextList>& standard = standard_rate_categories(facts);
  if (!standard) return Err(standard.error());
  return standard->size();
}

}  // namespace

const Family families::kKsaExemptions{&contexts, &passes, &repeats};

}  // namespace zerqana::rules
