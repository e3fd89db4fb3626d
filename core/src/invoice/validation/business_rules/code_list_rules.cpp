// Family 10, code-list checks: 7 rows of stage cen testing codes (type codes, currencies,
// countries, payment means, tax categories) against their code lists.
//
// Membership is code_lists::listed, a space-padded substring test over one constant text
// per list, never a set: it is how the rules define membership, and the lists are short.
// The lists are in code_lists.h, each pinned at compile time by its code count and byte length.
#include <string_view>
#include <vector>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"

namespace zerqana::rules::families {
namespace {

using code_lists::kInvoiceTypeCodes;
using code_lists::kCreditNoteTypeCodes;
using code_lists::kCountryCodes;
using code_lists::kPaymentMeansCodes;
using code_lists::kTaxCategoryCodes;

namespace ns = zerqana::xml::ns;

// The amount elements whose currencyID is checked (cbc:RoundingAmount is not one of them).
constexpr std::string_view kAmountNames[] = {
    "Amount",          "TaxAmount",          "BaseAmount",         "PriceAmount",
    "TaxableAmount",   "PrepaidAmount",      "PayableAmount",      "ChargeTotalAmount",
    "TaxExclusiveAmount", "TaxInclusiveAmount", "LineExtensionAmount", "AllowanceTotalAmount",
    "PayableRoundingAmount"};

// Each path lists qualified names from the outer element down to the checked one, e.g. cac:Country
// then cbc:IdentificationCode.
constexpr QName kCountryCode[] = {{ns::kCac, "Country"}, {ns::kCbc, "IdentificationCode"}};
constexpr QName kPaymentMeansCode[] = {{ns::kCac, "PaymentMeans"}, {ns::kCbc, "PaymentMeansCode"}};
constexpr QName kTotalCategoryId[] = {
    {ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}, {ns::kCac, "TaxCategory"}, {ns::kCbc, "ID"}};
constexpr QName kLineCategoryId[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "TaxTotal"},
                                     {ns::kCac, "TaxSubtotal"}, {ns::kCac, "TaxCategory"},
                                     {ns::kCbc, "ID"}};
constexpr QName kAllowanceCategoryId[] = {
    {ns::kCac, "AllowanceCharge"}, {ns::kCac, "TaxCategory"}, {ns::kCbc, "ID"}};
constexpr QName kItemCategoryId[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "Item"},
                                     {ns::kCac, "ClassifiedTaxCategory"}, {ns::kCbc, "ID"}};

// Selects the elements that passes tests for the same sub-check, 0 to 6; any other sub value
// selects nothing.
RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
      return joined(view.all(qname(ns::kCbc, "InvoiceTypeCode")), view.all(qname(ns::kCbc, "CreditNoteTypeCode")));
    case 1: {
      ContextList all;
      // Each amount name is looked up on its own, so the spans come out grouped by name;
      // in_document_order then sorts them by element index and drops repeats.
      for (std::string_view name : kAmountNames) {
        std::span<const ElementIndex> some = view.all(ns::kCbc, name);
        all.append(some);
      }
      return in_document_order(std::move(all));
    }
    case 2: {
      std::span<const ElementIndex> all = view.all(qname(ns::kCbc, "DocumentCurrencyCode"));
      return ContextList(all);
    }
    case 3: {
      std::span<const ElementIndex> all = view.all(qname(ns::kCbc, "TaxCurrencyCode"));
      return ContextList(all);
    }
    case 4: return view.all_path(kCountryCode);
    case 5: return view.all_path(kPaymentMeansCode);
    case 6: {
      // Only an Invoice root is checked here; a CreditNote root yields no contexts for the tax
      // category row.
      if (!is_invoice_root(view)) return ContextList{};
      ContextList all;
      for (QNamePath path : {QNamePath(kTotalCategoryId), QNamePath(kLineCategoryId),
                             QNamePath(kAllowanceCategoryId), QNamePath(kItemCategoryId)}) {
        // Each path is resolved from element 0, and the four results can interleave, hence the
        // final sort.
        const ElementList some = view.path(0, path);
        all.append(some);
      }
      return in_document_order(std::move(all));
    }
    default: return ContextList{};
  }
}

// The element text goes to listed, which trims XML white space first, so " EUR " passes like
// "EUR", while "EU" fails because the match inside " EUR " is not followed by a space.
RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  const std::string_view text = view.element(context).text;
  switch (check.sub) {
    case 0:
      // The list depends on the element's own name: 81 passes as a CreditNoteTypeCode but fails as
      // an InvoiceTypeCode, whose list has only 80 and 82 and, inside 381, no space before the 81.
      if (view.is(context, qname(ns::kCbc, "InvoiceTypeCode"))) return code_lists::listed(kInvoiceTypeCodes, text);
      if (view.is(context, qname(ns::kCbc, "CreditNoteTypeCode"))) {
        return code_lists::listed(kCreditNoteTypeCodes, text);
      }
      return false;
    case 1: {
      // A missing currencyID reads as empty and passes. The empty test is needed because kIso4217
      // has no two adjacent spaces, so listed would reject an empty value.
      const std::string_view currency = view.attribute(context, "currencyID").value_or("");
      return currency.empty() || code_lists::listed(code_lists::kIso4217, currency);
    }
    case 2:
    // Both currency rows use the same ISO 4217 list.
    case 3: return code_lists::listed(code_lists::kIso4217, text);
    case 4: return code_lists::listed(kCountryCodes, text);
    case 5: return code_lists::listed(kPaymentMeansCodes, text);
    case 6: return code_lists::listed(kTaxCategoryCodes, text);
    // Sub values without a list pass.
    default: return true;
  }
}

}  // namespace

// Pairs the two functions; contexts and passes must agree on the meaning of each sub value.
const Family kCodeLists{&contexts, &passes};

}  // namespace zerqana::rules::families
