// Family 10, code-list checks: 7 rows of stage cen testing codes (type codes, currencies,
// countries, payment means, tax categories) against their code lists.
//
// Membership is code_lists::listed, a space-padded substring test over one constant text
// per list, never a set: it is how the rules define membership, and the lists are short.
// Each list's transcription is pinned at compile time by its code count and byte length.
#include <string_view>
#include <vector>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"

namespace zerqana::rules::families {
namespace {

// UNTDID 1001, the invoice related codes.
constexpr std::string_view kInvoiceTypeCodes =
    " 80 82 84 130 202 203 204 211 295 325 326 380 381 383 384 385 386 387 388 389 390 393 394"
    " 395 456 457 527 575 623 633 751 780 935 ";
// UNTDID 1001, the credit note related codes.
constexpr std::string_view kCreditNoteTypeCodes = " 81 83 261 262 296 308 396 420 458 532 ";
// ISO 3166-1 alpha-2, with 1A (Kosovo) and XI (Northern Ireland).
constexpr std::string_view kCountryCodes =
    " 1A AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO"
    " BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK"
    " DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR"
    " GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM"
    " KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP"
    " MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL"
    " PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST"
    " SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG"
    " VI VN VU WF WS XI YE YT ZA ZM ZW ";
// UNCL 4461.
constexpr std::string_view kPaymentMeansCodes =
    " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33"
    " 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63"
    " 64 65 66 67 68 69 70 74 75 76 77 78 91 92 93 94 95 96 97 ZZZ ";
// UNCL 5305, the subset of the rules.
constexpr std::string_view kTaxCategoryCodes = " AE L M E S Z G O K B ";

static_assert(code_lists::code_count(kInvoiceTypeCodes) == 33 && kInvoiceTypeCodes.size() == 130);
static_assert(code_lists::code_count(kCreditNoteTypeCodes) == 10 && kCreditNoteTypeCodes.size() == 39);
static_assert(code_lists::code_count(kCountryCodes) == 251 && kCountryCodes.size() == 754);
static_assert(code_lists::code_count(kPaymentMeansCodes) == 83 && kPaymentMeansCodes.size() == 242);
static_assert(code_lists::code_count(kTaxCategoryCodes) == 10 && kTaxCategoryCodes.size() == 22);

namespace ns = zerqana::xml::ns;

// The amount elements whose currencyID is checked (cbc:RoundingAmount is not one of them).
constexpr std::string_view kAmountNames[] = {
    "Amount",          "TaxAmount",          "BaseAmount",         "PriceAmount",
    "TaxableAmount",   "PrepaidAmount",      "PayableAmount",      "ChargeTotalAmount",
    "TaxExclusiveAmount", "TaxInclusiveAmount", "LineExtensionAmount", "AllowanceTotalAmount",
    "PayableRoundingAmount"};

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

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
      return joined(view.all(qname(ns::kCbc, "InvoiceTypeCode")), view.all(qname(ns::kCbc, "CreditNoteTypeCode")));
    case 1: {
      ContextList all;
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
      if (!is_invoice_root(view)) return ContextList{};
      ContextList all;
      for (QNamePath path : {QNamePath(kTotalCategoryId), QNamePath(kLineCategoryId),
                             QNamePath(kAllowanceCategoryId), QNamePath(kItemCategoryId)}) {
        const ElementList some = view.path(0, path);
        all.append(some);
      }
      return in_document_order(std::move(all));
    }
    default: return ContextList{};
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  const std::string_view text = view.element(context).text;
  switch (check.sub) {
    case 0:
      if (view.is(context, qname(ns::kCbc, "InvoiceTypeCode"))) return code_lists::listed(kInvoiceTypeCodes, text);
      if (view.is(context, qname(ns::kCbc, "CreditNoteTypeCode"))) {
        return code_lists::listed(kCreditNoteTypeCodes, text);
      }
      return false;
    case 1: {
      const std::string_view currency = view.attribute(context, "currencyID").value_or("");
      return currency.empty() || code_lists::listed(code_lists::kIso4217, currency);
    }
    case 2:
    case 3: return code_lists::listed(code_lists::kIso4217, text);
    case 4: return code_lists::listed(kCountryCodes, text);
    case 5: return code_lists::listed(kPaymentMeansCodes, text);
    case 6: return code_lists::listed(kTaxCategoryCodes, text);
    default: return true;
  }
}

}  // namespace

const Family kCodeLists{&contexts, &passes};

}  // namespace zerqana::rules::families
