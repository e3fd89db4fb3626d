// The rule table. The rows (ids, codes, messages, severities and checks) are data; the
// checks at the end of this file hold the table to its shape at compile time.
//
// Messages are kept byte for byte as reported, white space at either end and line breaks
// inside included (a few rules carry them); some carry a web address at the end.
#include "invoice/validation/business_rules/rule_table.h"

#include <algorithm>
#include <cstdint>

namespace zerqana::rules {
namespace {

// Paths of the structural rules (child steps from the context element).
constexpr QName kAdditionalDocumentReference[] = {{ns::kCac, "AdditionalDocumentReference"}};
// The requirement path for an identifier child. BR-52 asks it non-empty under each
// cac:AdditionalDocumentReference; BR-02 and BR-KSA-F-06-C1 test it on the root, BR-21 on each
// line from kLines, and BR-KSA-F-06-C17 on each line reached through kInvoiceLine. The same
// one-step path therefore serves five rows whose context elements differ, because every step is
// read from whichever context element the row selects.
constexpr QName kId[] = {{ns::kCbc, "ID"}};
// The cbc:Amount child of an allowance or charge. Seven rows use it: presence for BR-31, BR-36,
// BR-43 and BR-41, and the two-decimal check for BR-DEC-01, BR-DEC-05 and BR-DEC-27. Which of them
// applies is decided by the structural kind and sub-index in the row, not by this path, so the
// path stays one step for every allowance or charge context.
constexpr QName kAmount[] = {{ns::kCbc, "Amount"}};
// The one-step path to cac:TaxCategory, handed to Requirement::vat_category_id rather than to a
// plain presence check. BR-32 passes it with the first argument 1 (document allowances) and BR-47
// with 0 (VAT breakdowns); the path ends at the category element, so the requirement works inside
// it, unlike kTaxCategoryId below, which ends at the ID itself.
constexpr QName kTaxCategory[] = {{ns::kCac, "TaxCategory"}};
// The cbc:BaseAmount child, used only by two-decimal checks: BR-DEC-02 on document allowances,
// BR-DEC-06 on document charges and BR-DEC-28 on line charges. The three rows differ only in
// context kind and sub-index, which is why one path array is shared.
constexpr QName kBaseAmount[] = {{ns::kCbc, "BaseAmount"}};
// A two-step path, cac:TaxCategory then cbc:ID, read by Requirement::present for BR-37 on document
// charges. Each step moves one child level down from the context element, so the requirement holds
// only when an ID sits inside a TaxCategory that is itself a direct child of the charge.
constexpr QName kTaxCategoryId[] = {{ns::kCac, "TaxCategory"}, {ns::kCbc, "ID"}};
// Used as a context path, not a requirement path: BR-13, BR-14 and BR-15 pair it with
// StructuralContext::kAnyPath, so their contexts are the cac:LegalMonetaryTotal elements and each
// row then asks for one total inside them. A document with no LegalMonetaryTotal gives these rows
// no contexts and thus no findings.
constexpr QName kLegalMonetaryTotal[] = {{ns::kCac, "LegalMonetaryTotal"}};
// The total without VAT that BR-13 requires, present, inside each LegalMonetaryTotal context.
constexpr QName kTaxExclusiveAmount[] = {{ns::kCbc, "TaxExclusiveAmount"}};
// The total with VAT that BR-14 requires inside each LegalMonetaryTotal context; BR-14 is an error
// row while BR-13 above is a warning, a difference held by the rows, not by these paths.
constexpr QName kTaxInclusiveAmount[] = {{ns::kCbc, "TaxInclusiveAmount"}};
// The amount due that BR-15 requires inside each LegalMonetaryTotal context. The plain string
// "PayableAmount" given to BR-DEC-18 further down is a parameter for a decimals family and does
// not use this array.
constexpr QName kPayableAmount[] = {{ns::kCbc, "PayableAmount"}};
// Checked non-empty from the root by BR-03 only.
constexpr QName kIssueDate[] = {{ns::kCbc, "IssueDate"}};
// Required non-empty on the root by BR-05. The parameter string "DocumentCurrencyCode" on
// BR-DEC-13 is a separate value passed to a decimals family and is not this qualified path.
constexpr QName kDocumentCurrencyCode[] = {{ns::kCbc, "DocumentCurrencyCode"}};
// A four-step path from the root to the seller's registration name. BR-06 requires it non-empty
// and BR-KSA-F-06-C10 applies Requirement::length with the bounds 1 and 1000; both rows use
// StructuralContext::kRoot, so the path must start at a direct child of the root element.
constexpr QName kSellerRegistrationName[] = {
    {ns::kCac, "AccountingSupplierParty"},
    {ns::kCac, "Party"},
    {ns::kCac, "PartyLegalEntity"},
    {ns::kCbc, "RegistrationName"}};
// Root-relative path to the seller address's cbc:CountrySubentity, read by BR-KSA-F-06-C8 with
// Requirement::length bounds 0 and 127. It shares its first three steps with kSellerPostalAddress
// below but is kept as its own array, since each row takes one whole path.
constexpr QName kSellerCountrySubentity[] = {
    {ns::kCac, "AccountingSupplierParty"},
    {ns::kCac, "Party"},
    {ns::kCac, "PostalAddress"},
    {ns::kCbc, "CountrySubentity"}};
// Serves two roles: BR-08 passes it to Requirement::present from the root, and BR-09 uses it as
// the context path of a kAnyPath row, so each matching cac:PostalAddress becomes a context in
// which kCountryIdentificationCode must be non-empty.
constexpr QName kSellerPostalAddress[] = {
    {ns::kCac, "AccountingSupplierParty"},
    {ns::kCac, "Party"},
    {ns::kCac, "PostalAddress"}};
// The buyer-side counterpart of kSellerCountrySubentity, starting at cac:AccountingCustomerParty;
// BR-KSA-F-06-C27 checks its length with bounds 0 and 127 from the root.
constexpr QName kBuyerCountrySubentity[] = {
    {ns::kCac, "AccountingCustomerParty"},
    {ns::kCac, "Party"},
    {ns::kCac, "PostalAddress"},
    {ns::kCbc, "CountrySubentity"}};
// Context path for the four kAnyPath rows BR-KSA-F-06-C17, -C30, -C31 and -C20, each evaluated
// once per matching cac:InvoiceLine. The other line rows reach lines through
// StructuralContext::kLines with an empty path instead; parameters_in_place below requires exactly
// this split between path kinds and other kinds.
constexpr QName kInvoiceLine[] = {{ns::kCac, "InvoiceLine"}};
// Three steps below a line context to the buyer's item identifier, length-checked (bounds 0 and
// 127) by BR-KSA-F-06-C30.
constexpr QName kItemBuyersItemIdentificationId[] = {
    {ns::kCac, "Item"},
    {ns::kCac, "BuyersItemIdentification"},
    {ns::kCbc, "ID"}};
// Three steps below a line context to the seller's item identifier, length-checked (bounds 0 and
// 127) by BR-KSA-F-06-C31.
constexpr QName kItemSellersItemIdentificationId[] = {
    {ns::kCac, "Item"},
    {ns::kCac, "SellersItemIdentification"},
    {ns::kCbc, "ID"}};
// Three steps below a line context to the standard item identifier, length-checked (bounds 0 and
// 127) by BR-KSA-F-06-C20.
constexpr QName kItemStandardItemIdentificationId[] = {
    {ns::kCac, "Item"},
    {ns::kCac, "StandardItemIdentification"},
    {ns::kCbc, "ID"}};
// Two roles again: BR-CO-18 requires it present from the root, and the six kInvoicePath rows
// BR-45, BR-46, BR-47, BR-48, BR-DEC-19 and BR-DEC-20 use it as their context path, so each
// cac:TaxSubtotal under a cac:TaxTotal becomes one context and can yield one finding per row.
constexpr QName kTaxTotalTaxSubtotal[] = {{ns::kCac, "TaxTotal"}, {ns::kCac, "TaxSubtotal"}};
// Not checked for a value: BR-KSA-F-06-C18 passes it to Requirement::attribute_length with the
// attribute name "unitCode" and the bound 127, so the limit applies to that attribute on each
// line's quantity element.
constexpr QName kInvoicedQuantity[] = {{ns::kCbc, "InvoicedQuantity"}};
// Two steps below each kLines context to the item name; BR-KSA-F-06-C19 checks its length with
// bounds 3 and 1000. BR-25 and BR-KSA-F-C-01 look at the item name through a family check and
// Requirement::name_not_digits, not through this path.
constexpr QName kItemName[] = {{ns::kCac, "Item"}, {ns::kCbc, "Name"}};
// The line net amount under each kLines context: presence for BR-24 and two decimals for
// BR-DEC-23.
constexpr QName kLineExtensionAmount[] = {{ns::kCbc, "LineExtensionAmount"}};
// Two steps below each kLines context to the price amount, required present by BR-26.
constexpr QName kPricePriceAmount[] = {{ns::kCac, "Price"}, {ns::kCbc, "PriceAmount"}};
// Context path for BR-54 under kAnyPath: each cac:AdditionalItemProperty it reaches is a context
// on which Requirement::name_and_value runs.
constexpr QName kAdditionalItemProperty[] = {{ns::kCac, "AdditionalItemProperty"}};
// Context path for BR-49 under kAnyPath: each cac:PaymentMeans reached is one context for
// Requirement::payment_means_code.
constexpr QName kPaymentMeans[] = {{ns::kCac, "PaymentMeans"}};
// Context path for BR-55 under kAnyPath; inside each cac:BillingReference the row asks for
// kInvoiceDocumentReferenceId to be non-empty.
constexpr QName kBillingReference[] = {{ns::kCac, "BillingReference"}};
// Two steps below a BillingReference context to the referenced invoice's ID; BR-55 is its only
// user.
constexpr QName kInvoiceDocumentReferenceId[] = {
    {ns::kCac, "InvoiceDocumentReference"},
    {ns::kCbc, "ID"}};
// Two steps below a seller PostalAddress context (see kSellerPostalAddress) to the country code
// that BR-09 requires non-empty.
constexpr QName kCountryIdentificationCode[] = {
    {ns::kCac, "Country"},
    {ns::kCbc, "IdentificationCode"}};
// The taxable amount inside each TaxSubtotal context: presence for BR-45 and two decimals for
// BR-DEC-19.
constexpr QName kTaxableAmount[] = {{ns::kCbc, "TaxableAmount"}};
// The tax amount inside each TaxSubtotal context: presence for BR-46 and two decimals for
// BR-DEC-20.
constexpr QName kTaxAmount[] = {{ns::kCbc, "TaxAmount"}};

}  // namespace

// Declared in rule_table.h; constexpr here so that the checks below can read it.
constexpr std::array<RuleDefinition, kRuleCount> RULES = {{
    {"cen:001:BR-52", "BR-52",
     "[BR-52]-Each Additional supporting document (BG-24) shall contain a Supporting "
     "document reference (BT-122).",
     structural_check(StructuralContext::kAnyPath, 0, kAdditionalDocumentReference,
                      Requirement::non_empty(kId)),
     Stage::kCen, Severity::kWarning},
    {"cen:002:BR-31", "BR-31",
     "[BR-31]-Each Document level allowance (BG-20) shall have a Document level allowance "
     "amount (BT-92).",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 0, {},
                      Requirement::present(kAmount)),
     Stage::kCen, Severity::kError},
    {"cen:003:BR-32", "BR-32",
     "[BR-32]-Each Document level allowance (BG-20) shall have a Document level allowance "
     "VAT category code (BT-95).",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 0, {},
                      Requirement::vat_category_id(1, kTaxCategory)),
     Stage::kCen, Severity::kError},
    {"cen:004:BR-DEC-01", "BR-DEC-01",
     "[BR-DEC-01]-The allowed maximum number of decimals for the Document level allowance "
     "amount (BT-92) is 2.",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 0, {},
                      Requirement::two_decimals(kAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:005:BR-DEC-02", "BR-DEC-02",
     "[BR-DEC-02]-The allowed maximum number of decimals for the Document level allowance "
     "base amount (BT-93) is 2.",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 0, {},
                      Requirement::two_decimals(kBaseAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:006:BR-36", "BR-36",
     "[BR-36]-Each Document level charge (BG-21) shall have a Document level charge "
     "amount (BT-99).",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 1, {},
                      Requirement::present(kAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:007:BR-37", "BR-37",
     "[BR-37]-Each Document level charge (BG-21) shall have a Document level charge VAT "
     "category code (BT-102).",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 1, {},
                      Requirement::present(kTaxCategoryId)),
     Stage::kCen, Severity::kWarning},
    {"cen:008:BR-DEC-06", "BR-DEC-06",
     "[BR-DEC-06]-The allowed maximum number of decimals for the Document level charge "
     "base amount (BT-100) is 2.",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 1, {},
                      Requirement::two_decimals(kBaseAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:009:BR-DEC-05", "BR-DEC-05",
     "[BR-DEC-05]-The allowed maximum number of decimals for the Document level charge "
     "amount (BT-99) is 2.",
     structural_check(StructuralContext::kDocumentAllowanceCharges, 1, {},
                      Requirement::two_decimals(kAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:010:BR-43", "BR-43",
     "[BR-43]-Each Invoice line charge (BG-28) shall have an Invoice line charge amount "
     "(BT-141).",
     structural_check(StructuralContext::kInvoiceLineAllowanceCharges, 0, {},
                      Requirement::present(kAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:011:BR-DEC-27", "BR-DEC-27",
     "[BR-DEC-27]-The allowed maximum number of decimals for the Invoice line charge "
     "amount (BT-141) is 2.",
     structural_check(StructuralContext::kInvoiceLineAllowanceCharges, 0, {},
                      Requirement::two_decimals(kAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:012:BR-DEC-28", "BR-DEC-28",
     "[BR-DEC-28]-The allowed maximum number of decimals for the Invoice line charge base "
     "amount (BT-142) is 2.",
     structural_check(StructuralContext::kInvoiceLineAllowanceCharges, 0, {},
                      Requirement::two_decimals(kBaseAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:013:BR-13", "BR-13",
     "[BR-13]-An Invoice shall have the Invoice total amount without VAT (BT-109).",
     structural_check(StructuralContext::kAnyPath, 0, kLegalMonetaryTotal,
                      Requirement::present(kTaxExclusiveAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:014:BR-14", "BR-14",
     "[BR-14]-An Invoice shall have the Invoice total amount with VAT (BT-112).",
     structural_check(StructuralContext::kAnyPath, 0, kLegalMonetaryTotal,
                      Requirement::present(kTaxInclusiveAmount)),
     Stage::kCen, Severity::kError},
    {"cen:015:BR-15", "BR-15",
     "[BR-15]-An Invoice shall have the Amount due for payment (BT-115).",
     structural_check(StructuralContext::kAnyPath, 0, kLegalMonetaryTotal,
                      Requirement::present(kPayableAmount)),
     Stage::kCen, Severity::kError},
    {"cen:016:BR-CO-10", "BR-CO-10",
     "[BR-CO-10]-Sum of Invoice line net amount (BT-106) = Σ Invoice line net amount (BT-131).",
     family_check(tag::kLineNetTotal, 0),
     Stage::kCen, Severity::kWarning},
    {"cen:017:BR-CO-11", "BR-CO-11",
     "[BR-CO-11]-Sum of allowances on document level (BT-107) = Σ Document level "
     "allowance amount (BT-92).",
     family_check(tag::kTotals, 0),
     Stage::kCen, Severity::kError},
    {"cen:018:BR-CO-12", "BR-CO-12",
     "[BR-CO-12]-Sum of charges on document level (BT-108) = Σ Document level charge "
     "amount (BT-99).",
     family_check(tag::kTotals, 1),
     Stage::kCen, Severity::kError},
    {"cen:019:BR-CO-12", "BR-CO-12",
     "[BR-CO-12]-Sum of charges on document level (BT-108) = Σ Document level charge "
     "amount (BT-99).",
     family_check(tag::kTotals, 2),
     Stage::kCen, Severity::kError},
    {"cen:020:BR-CO-13", "BR-CO-13",
     "[BR-CO-13]-Invoice total amount without VAT (BT-109) = Σ Invoice line net amount "
     "(BT-131) - Sum of allowances on document level (BT-107) + Sum of charges on "
     "document level (BT-108).",
     family_check(tag::kTotals, 3),
     Stage::kCen, Severity::kWarning},
    {"cen:021:BR-CO-13", "BR-CO-13",
     "[BR-CO-13]-Invoice total amount without VAT (BT-109) = Σ Invoice line net amount "
     "(BT-131) - Sum of allowances on document level (BT-107) + Sum of charges on "
     "document level (BT-108).",
     family_check(tag::kTotals, 4),
     Stage::kCen, Severity::kWarning},
    {"cen:022:BR-CO-16", "BR-CO-16",
     "[BR-CO-16]-Amount due for payment (BT-115) = Invoice total amount with VAT (BT-112) "
     "-Pre-Paid amount (BT-113) + Rounding amount (BT-114).",
     family_check(tag::kTotals, 5),
     Stage::kCen, Severity::kWarning},
    {"cen:023:BR-DEC-09", "BR-DEC-09",
     "[BR-DEC-09]-The allowed maximum number of decimals for the Sum of Invoice line net "
     "amount (BT-106) is 2.",
     parameter_check(tag::kTotalsDecimals, "LineExtensionAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:024:BR-DEC-10", "BR-DEC-10",
     "[BR-DEC-10]-The allowed maximum number of decimals for the Sum of allowanced on "
     "document level (BT-107) is 2.",
     parameter_check(tag::kTotalsDecimals, "AllowanceTotalAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:025:BR-DEC-11", "BR-DEC-11",
     "[BR-DEC-11]-The allowed maximum number of decimals for the Sum of charges on "
     "document level (BT-108) is 2.",
     parameter_check(tag::kTotalsDecimals, "ChargeTotalAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:026:BR-DEC-12", "BR-DEC-12",
     "[BR-DEC-12]-The allowed maximum number of decimals for the Invoice total amount "
     "without VAT (BT-109) is 2.",
     parameter_check(tag::kTotalsDecimals, "TaxExclusiveAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:027:BR-DEC-14", "BR-DEC-14",
     "[BR-DEC-14]-The allowed maximum number of decimals for the Invoice total amount "
     "with VAT (BT-112) is 2.",
     parameter_check(tag::kTotalsDecimals, "TaxInclusiveAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:028:BR-DEC-16", "BR-DEC-16",
     "[BR-DEC-16]-The allowed maximum number of decimals for the Pre-Paid amount (BT-113) is 2.",
     parameter_check(tag::kTotalsDecimals, "PrepaidAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:029:BR-DEC-17", "BR-DEC-17",
     "[BR-DEC-17]-The allowed maximum number of decimals for the Rounding amount (BT-114) is 2.",
     parameter_check(tag::kTotalsDecimals, "PayableRoundingAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:030:BR-DEC-18", "BR-DEC-18",
     "[BR-DEC-18]-The allowed maximum number of decimals for the Amount due for payment "
     "(BT-115) is 2.  ",
     parameter_check(tag::kTotalsDecimals, "PayableAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:031:BR-02", "BR-02",
     "[BR-02]-An Invoice shall have an Invoice number (BT-1).",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::non_empty(kId)),
     Stage::kCen, Severity::kWarning},
    {"cen:032:BR-KSA-F-06-C1", "BR-KSA-F-06-C1",
     "[BR-KSA-F-06-C1] - Field character limits for Invoice number field (BT-1) have not "
     "been met. The minimum limit is 1 character and the maximum limit is 127 characters.",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::length(0, 127, kId)),
     Stage::kCen, Severity::kWarning},
    {"cen:033:BR-KSA-F-06-C2", "BR-KSA-F-06-C2",
     "[BR-KSA-F-06-C2] - Field character limits for Invoice note field (BT-22) have not "
     "been met. The maximum limit is 1000 characters.",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::note_length()),
     Stage::kCen, Severity::kWarning},
    {"cen:034:BR-03", "BR-03",
     "[BR-03]-An Invoice shall have an Invoice issue date (BT-2).",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::non_empty(kIssueDate)),
     Stage::kCen, Severity::kError},
    {"cen:035:BR-04", "BR-04",
     "[BR-04]-An Invoice shall have an Invoice type code (BT-3).",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::type_code()),
     Stage::kCen, Severity::kError},
    {"cen:036:BR-05", "BR-05",
     "[BR-05]-An Invoice shall have an Invoice currency code (BT-5).",
     structural_check(StructuralContext::kRoot, 0, {},
                      Requirement::non_empty(kDocumentCurrencyCode)),
     Stage::kCen, Severity::kError},
    {"cen:037:BR-06", "BR-06",
     "[BR-06]-An Invoice shall contain the Seller name (BT-27).",
     structural_check(StructuralContext::kRoot, 0, {},
                      Requirement::non_empty(kSellerRegistrationName)),
     Stage::kCen, Severity::kWarning},
    {"cen:038:BR-KSA-F-06-C10", "BR-KSA-F-06-C10",
     "[BR-KSA-F-06-C10] - Field character limits for Seller name field (BT-27) have not "
     "been met. The minimum limit is 1 character and the maximum limit is 1000 "
     "characters.\n                        ",
     structural_check(StructuralContext::kRoot, 0, {},
                      Requirement::length(1, 1000, kSellerRegistrationName)),
     Stage::kCen, Severity::kWarning},
    {"cen:039:BR-KSA-F-06-C8", "BR-KSA-F-06-C8",
     "[BR-KSA-F-06-C8] - Field character limits for the Seller Address - Province/State "
     "field (BT-39) have not been met. The maximum limit is 127 characters.\n             "
     "        ",
     structural_check(StructuralContext::kRoot, 0, {},
                      Requirement::length(0, 127, kSellerCountrySubentity)),
     Stage::kCen, Severity::kWarning},
    {"cen:040:BR-08", "BR-08",
     "[BR-08]-An Invoice shall contain the Seller postal address (BG-5) ",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::present(kSellerPostalAddress)),
     Stage::kCen, Severity::kWarning},
    {"cen:041:BR-KSA-F-06-C27", "BR-KSA-F-06-C27",
     "[BR-KSA-F-06-C27] - Field character limits for the Buyer Address - Province/State "
     "field (BT-54) have not been met. The maximum limit is 127 characters.\n             "
     "        ",
     structural_check(StructuralContext::kRoot, 0, {},
                      Requirement::length(0, 127, kBuyerCountrySubentity)),
     Stage::kCen, Severity::kWarning},
    {"cen:042:BR-16", "BR-16",
     "[BR-16]-An Invoice shall have at least one Invoice line (BG-25)",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::has_line()),
     Stage::kCen, Severity::kError},
    {"cen:043:BR-53", "BR-53",
     "[BR-53]-If the VAT accounting currency code (BT-6) is present, then the Invoice "
     "total VAT amount in accounting currency (BT-111) shall be provided.",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::tax_currency_total()),
     Stage::kCen, Severity::kWarning},
    {"cen:044:BR-KSA-F-06-C17", "BR-KSA-F-06-C17",
     "[BR-KSA-F-06-C17] - Field character limits for Invoice line identifier field "
     "(BT-126) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 6 characters.",
     structural_check(StructuralContext::kAnyPath, 0, kInvoiceLine, Requirement::length(1, 6, kId)),
     Stage::kCen, Severity::kError},
    {"cen:045:BR-KSA-F-06-C30", "BR-KSA-F-06-C30",
     "[BR-KSA-F-06-C30] - Field character limits for Item Buyer's identifier field "
     "(BT-156) have not been met. The maximum limit is 127 characters.",
     structural_check(StructuralContext::kAnyPath, 0, kInvoiceLine,
                      Requirement::length(0, 127, kItemBuyersItemIdentificationId)),
     Stage::kCen, Severity::kWarning},
    {"cen:046:BR-KSA-F-06-C31", "BR-KSA-F-06-C31",
     "[BR-KSA-F-06-C31] - Field character limits for Item Seller's identifier field "
     "(BT-155) have not been met. The maximum limit is 127 characters.",
     structural_check(StructuralContext::kAnyPath, 0, kInvoiceLine,
                      Requirement::length(0, 127, kItemSellersItemIdentificationId)),
     Stage::kCen, Severity::kWarning},
    {"cen:047:BR-KSA-F-06-C20", "BR-KSA-F-06-C20",
     "[BR-KSA-F-06-C20] - Field character limits for Item standard identifier field "
     "(BT-157) have not been met. The maximum limit is 127 characters.",
     structural_check(StructuralContext::kAnyPath, 0, kInvoiceLine,
                      Requirement::length(0, 127, kItemStandardItemIdentificationId)),
     Stage::kCen, Severity::kWarning},
    {"cen:048:BR-CO-15", "BR-CO-15",
     "[BR-CO-15]-Invoice total amount with VAT (BT-112) = Invoice total amount without "
     "VAT (BT-109) + Invoice total VAT amount (BT-110).",
     family_check(tag::kTaxInclusiveTotal, 0),
     Stage::kCen, Severity::kError},
    {"cen:049:BR-CO-18", "BR-CO-18",
     "[BR-CO-18]-An Invoice shall at least have one VAT breakdown group (BG-23).",
     structural_check(StructuralContext::kRoot, 0, {}, Requirement::present(kTaxTotalTaxSubtotal)),
     Stage::kCen, Severity::kError},
    {"cen:050:BR-E-01", "BR-E-01",
     "[BR-E-01]-An Invoice that contains an Invoice line (BG-25), a Document level "
     "allowance (BG-20) or a Document level charge (BG-21) where the VAT category code "
     "(BT-151 or BT-95 or BT-102) is \"Exempt from VAT\" shall contain at least one VAT "
     "breakdown (BG-23) with the VAT category code (BT-118) equal to \"Exempt from VAT\".",
     family_check(tag::kVat, 0),
     Stage::kCen, Severity::kWarning},
    {"cen:051:BR-O-01", "BR-O-01",
     "[BR-O-01]-An Invoice that contains an Invoice line (BG-25), a Document level "
     "allowance (BG-20) or a Document level charge (BG-21) where the VAT category code "
     "(BT-151 or BT-95 or BT-102) is \"Not subject to VAT\" shall contain exactly at "
     "least one VAT breakdown group (BG-23) with the VAT category code (BT-118) equal to "
     "\"Not subject to VAT\".",
     family_check(tag::kVat, 1),
     Stage::kCen, Severity::kWarning},
    {"cen:052:BR-S-01", "BR-S-01",
     "[BR-S-01]-An Invoice that contains an Invoice line (BG-25), a Document level "
     "allowance (BG-20) or a Document level charge (BG-21) where the VAT category code "
     "(BT-151, BT-95 or BT-102) is \"Standard rated\" shall contain in the VAT breakdown "
     "(BG-23) at least one VAT category code (BT-118) equal with \"Standard rated\".",
     family_check(tag::kVat, 2),
     Stage::kCen, Severity::kWarning},
    {"cen:053:BR-Z-07", "BR-Z-07",
     "[BR-Z-07]-In a Document level charge (BG-21) where the Document level charge VAT "
     "category code (BT-102) is \"Zero rated\" the Document level charge VAT rate "
     "(BT-103) shall be 0 (zero).",
     family_check(tag::kVat, 3),
     Stage::kCen, Severity::kError},
    {"cen:054:BR-E-07", "BR-E-07",
     "[BR-E-07]-In a Document level charge (BG-21) where the Document level charge VAT "
     "category code (BT-102) is \"Exempt from VAT\", the Document level charge VAT rate "
     "(BT-103) shall be 0 (zero).",
     family_check(tag::kVat, 4),
     Stage::kCen, Severity::kError},
    {"cen:055:BR-Z-01", "BR-Z-01",
     "[BR-Z-01]-An Invoice that contains an Invoice line (BG-25), a Document level "
     "allowance (BG-20) or a Document level charge (BG-21) where the VAT category code "
     "(BT-151 or BT-95 or BT-102) is \"Zero rated\" shall contain in the VAT breakdown "
     "(BG-23) at least one VAT category code (BT-118) equal with \"Zero rated\".",
     family_check(tag::kVat, 5),
     Stage::kCen, Severity::kWarning},
    {"cen:056:BR-KSA-F-06-C18", "BR-KSA-F-06-C18",
     "[BR-KSA-F-06-C18] - Field character limits for Invoiced quantity unit of measure "
     "field (BT-130) have not been met. The maximum limit is 127 characters.",
     structural_check(StructuralContext::kLines, 0, {},
                      Requirement::attribute_length(127, kInvoicedQuantity, "unitCode")),
     Stage::kCen, Severity::kWarning},
    {"cen:057:BR-KSA-F-06-C19", "BR-KSA-F-06-C19",
     "[BR-KSA-F-06-C19] - Field character limits for Item name field (BT-153) have not "
     "been met. The minimum limit is 3 character and the maximum limit is 1000 characters.",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::length(3, 1000, kItemName)),
     Stage::kCen, Severity::kWarning},
    {"cen:058:BR-KSA-F-C-01", "BR-KSA-F-C-01",
     "[BR-KSA-F-C-01] - Please recheck Item Description (BT-153). Providing unclear "
     "description violates the requirements specified in Article 53 of VAT Regulations.",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::name_not_digits()),
     Stage::kCen, Severity::kWarning},
    {"cen:059:BR-21", "BR-21",
     "[BR-21]-Each Invoice line (BG-25) shall have an Invoice line identifier (BT-126).",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::non_empty(kId)),
     Stage::kCen, Severity::kWarning},
    {"cen:060:BR-22", "BR-22",
     "[BR-22]-Each Invoice line (BG-25) shall have an Invoiced quantity (BT-129).",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::invoiced_quantity()),
     Stage::kCen, Severity::kError},
    {"cen:061:BR-24", "BR-24",
     "[BR-24]-Each Invoice line (BG-25) shall have an Invoice line net amount (BT-131).",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::present(kLineExtensionAmount)),
     Stage::kCen, Severity::kError},
    {"cen:062:BR-25", "BR-25",
     "[BR-25]-Each Invoice line (BG-25) shall contain the Item name (BT-153).",
     family_check(tag::kItemName, 0),
     Stage::kCen, Severity::kWarning},
    {"cen:063:BR-26", "BR-26",
     "[BR-26]-Each Invoice line (BG-25) shall contain the Item net price (BT-146).",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::present(kPricePriceAmount)),
     Stage::kCen, Severity::kError},
    {"cen:064:BR-CO-04", "BR-CO-04",
     "[BR-CO-04]-Each Invoice line (BG-25) shall be categorized with an Invoiced item VAT "
     "category code (BT-151).",
     structural_check(StructuralContext::kLines, 0, {}, Requirement::line_vat_category()),
     Stage::kCen, Severity::kError},
    {"cen:065:BR-DEC-23", "BR-DEC-23",
     "[BR-DEC-23]-The allowed maximum number of decimals for the Invoice line net amount "
     "(BT-131) is 2.",
     structural_check(StructuralContext::kLines, 0, {},
                      Requirement::two_decimals(kLineExtensionAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:066:BR-41", "BR-41",
     "[BR-41]-Each Invoice line allowance (BG-27) shall have an Invoice line allowance "
     "amount (BT-136).",
     structural_check(StructuralContext::kLineAllowanceCharges, 0, {},
                      Requirement::present(kAmount)),
     Stage::kCen, Severity::kError},
    {"cen:067:BR-DEC-24", "BR-DEC-24",
     "[BR-DEC-24]-The allowed maximum number of decimals for the Invoice line allowance "
     "amount (BT-136) is 2.",
     parameter_check(tag::kLineAllowanceDecimals, "Amount"),
     Stage::kCen, Severity::kWarning},
    {"cen:068:BR-DEC-25", "BR-DEC-25",
     "[BR-DEC-25]-The allowed maximum number of decimals for the Invoice line allowance "
     "base amount (BT-137) is 2.",
     parameter_check(tag::kLineAllowanceDecimals, "BaseAmount"),
     Stage::kCen, Severity::kWarning},
    {"cen:069:BR-54", "BR-54",
     "[BR-54]-Each Item attribute (BG-32) shall contain an Item attribute name (BT-160) "
     "and an Item attribute value (BT-161).",
     structural_check(StructuralContext::kAnyPath, 0, kAdditionalItemProperty,
                      Requirement::name_and_value()),
     Stage::kCen, Severity::kError},
    {"cen:070:BR-49", "BR-49",
     "[BR-49]-A Payment instruction (BG-16) shall specify the Payment means type code (BT-81).",
     structural_check(StructuralContext::kAnyPath, 0, kPaymentMeans,
                      Requirement::payment_means_code()),
     Stage::kCen, Severity::kWarning},
    {"cen:071:BR-55", "BR-55",
     "[BR-55]-Each Preceding Invoice reference (BG-3) shall contain a Preceding Invoice "
     "reference (BT-25).",
     structural_check(StructuralContext::kAnyPath, 0, kBillingReference,
                      Requirement::non_empty(kInvoiceDocumentReferenceId)),
     Stage::kCen, Severity::kError},
    {"cen:072:BR-09", "BR-09",
     "[BR-09]-The Seller postal address (BG-5) shall contain a Seller country code (BT-40).",
     structural_check(StructuralContext::kAnyPath, 0, kSellerPostalAddress,
                      Requirement::non_empty(kCountryIdentificationCode)),
     Stage::kCen, Severity::kWarning},
    {"cen:073:BR-CO-14", "BR-CO-14",
     "[BR-CO-14]-Invoice total VAT amount (BT-110) = Σ VAT category tax amount (BT-117).",
     family_check(tag::kTaxTotalSum, 0),
     Stage::kCen, Severity::kError},
    {"cen:074:BR-45", "BR-45",
     "[BR-45]-Each VAT breakdown (BG-23) shall have a VAT category taxable amount (BT-116).",
     structural_check(StructuralContext::kInvoicePath, 0, kTaxTotalTaxSubtotal,
                      Requirement::present(kTaxableAmount)),
     Stage::kCen, Severity::kError},
    {"cen:075:BR-46", "BR-46",
     "[BR-46]-Each VAT breakdown (BG-23) shall have a VAT category tax amount (BT-117).",
     structural_check(StructuralContext::kInvoicePath, 0, kTaxTotalTaxSubtotal,
                      Requirement::present(kTaxAmount)),
     Stage::kCen, Severity::kError},
    {"cen:076:BR-47", "BR-47",
     "[BR-47]-Each VAT breakdown (BG-23) shall be defined through a VAT category code (BT-118).",
     structural_check(StructuralContext::kInvoicePath, 0, kTaxTotalTaxSubtotal,
                      Requirement::vat_category_id(0, kTaxCategory)),
     Stage::kCen, Severity::kError},
    {"cen:077:BR-48", "BR-48",
     "[BR-48]-Each VAT breakdown (BG-23) shall have a VAT category rate (BT-119), except "
     "if the Invoice is not subject to VAT.",
     structural_check(StructuralContext::kInvoicePath, 0, kTaxTotalTaxSubtotal,
                      Requirement::vat_rate()),
     Stage::kCen, Severity::kError},
    {"cen:078:BR-CO-17", "BR-CO-17",
     "[BR-CO-17]-VAT category tax amount (BT-117) = VAT category taxable amount (BT-116) "
     "x (VAT category rate (BT-119) / 100), rounded to two decimals.",
     family_check(tag::kVat, 6),
     Stage::kCen, Severity::kWarning},
    {"cen:079:BR-DEC-19", "BR-DEC-19",
     "[BR-DEC-19]-The allowed maximum number of decimals for the VAT category taxable "
     "amount (BT-116) is 2.",
     structural_check(StructuralContext::kInvoicePath, 0, kTaxTotalTaxSubtotal,
                      Requirement::two_decimals(kTaxableAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:080:BR-DEC-20", "BR-DEC-20",
     "[BR-DEC-20]-The allowed maximum number of decimals for the VAT category tax amount "
     "(BT-117) is 2.",
     structural_check(StructuralContext::kInvoicePath, 0, kTaxTotalTaxSubtotal,
                      Requirement::two_decimals(kTaxAmount)),
     Stage::kCen, Severity::kWarning},
    {"cen:081:BR-E-08", "BR-E-08",
     "[BR-E-08]-In a VAT breakdown (BG-23) where the VAT category code (BT-118) is \" "
     "Exempt from VAT\" the VAT category taxable amount (BT-116) shall equal the sum of "
     "Invoice line net amounts (BT-131) minus the sum of Document level allowance amounts "
     "(BT-92) plus the sum of Document level charge amounts (BT-99) where the VAT "
     "category codes (BT-151, BT-95, BT-102) are \"Exempt from VAT\".",
     family_check(tag::kVat, 7),
     Stage::kCen, Severity::kWarning},
    {"cen:082:BR-E-09", "BR-E-09",
     "[BR-E-09]-The VAT category tax amount (BT-117) In a VAT breakdown (BG-23) where the "
     "VAT category code (BT-118) equals \"Exempt from VAT\" shall equal 0 (zero).",
     family_check(tag::kVat, 8),
     Stage::kCen, Severity::kError},
    {"cen:083:BR-E-06", "BR-E-06",
     "[BR-E-06]-In a Document level allowance (BG-20) where the Document level allowance "
     "VAT category code (BT-95) is \"Exempt from VAT\", the Document level allowance VAT "
     "rate (BT-96) shall be 0 (zero).",
     family_check(tag::kVat, 9),
     Stage::kCen, Severity::kError},
    {"cen:084:BR-E-05", "BR-E-05",
     "[BR-E-05]-In an Invoice line (BG-25) where the Invoiced item VAT category code "
     "(BT-151) is \"Exempt from VAT\", the Invoiced item VAT rate (BT-152) shall be 0 "
     "(zero).",
     family_check(tag::kVat, 10),
     Stage::kCen, Severity::kError},
    {"cen:085:BR-O-08", "BR-O-08",
     "[BR-O-08]-In a VAT breakdown (BG-23) where the VAT category code (BT-118) is \" Not "
     "subject to VAT\" the VAT category taxable amount (BT-116) shall equal the sum of "
     "Invoice line net amounts (BT-131) minus the sum of Document level allowance amounts "
     "(BT-92) plus the sum of Document level charge amounts (BT-99) where the VAT "
     "category codes (BT-151, BT-95, BT-102) are \"Not subject to VAT\".",
     family_check(tag::kVat, 11),
     Stage::kCen, Severity::kWarning},
    {"cen:086:BR-O-09", "BR-O-09",
     "[BR-O-09]-The VAT category tax amount (BT-117) in a VAT breakdown (BG-23) where the "
     "VAT category code (BT-118) is \"Not subject to VAT\" shall be 0 (zero).",
     family_check(tag::kVat, 12),
     Stage::kCen, Severity::kError},
    {"cen:087:BR-S-08", "BR-S-08",
     "[BR-S-08]-In a VAT breakdown (BG-23) where the VAT category code (BT-118) is \" "
     "Standard rated\" the VAT category taxable amount (BT-116) shall equal the sum of "
     "Invoice line net amounts (BT-131) minus the sum of Document level allowance amounts "
     "(BT-92) plus the sum of Document level charge amounts (BT-99) where the VAT "
     "category codes (BT-151, BT-95, BT-102) are \"Standard Rate\".",
     family_check(tag::kVat, 13),
     Stage::kCen, Severity::kWarning},
    {"cen:088:BR-S-09", "BR-S-09",
     "[BR-S-09]-The VAT category tax amount (BT-117) in a VAT breakdown (BG-23) where VAT "
     "category code (BT-118) is \"Standard rated\" shall equal the VAT category taxable "
     "amount (BT-116) multiplied by the VAT category rate (BT-119) / 100), rounded to two "
     "decimals.",
     family_check(tag::kVat, 14),
     Stage::kCen, Severity::kWarning},
    {"cen:089:BR-S-10", "BR-S-10",
     "[BR-S-10]-A VAT breakdown (BG-23) with VAT Category code (BT-118) \"Standard rate\" "
     "shall not have a VAT exemption reason code (BT-121) or VAT exemption reason text "
     "(BT-120).",
     family_check(tag::kVat, 15),
     Stage::kCen, Severity::kWarning},
    {"cen:090:BR-S-06", "BR-S-06",
     "[BR-S-06]-In a Document level allowance (BG-20) where the Document level allowance "
     "VAT category code (BT-95) is \"Standard rated\" the Document level allowance VAT "
     "rate (BT-96) shall be greater than zero.",
     family_check(tag::kVat, 16),
     Stage::kCen, Severity::kError},
    {"cen:091:BR-S-07", "BR-S-07",
     "[BR-S-07]--In a Document level charge (BG-21) where the Document level charge VAT "
     "category code (BT-102) is \"Standard rated\" the Document level charge VAT rate "
     "(BT-103) shall be greater than zero.",
     family_check(tag::kVat, 17),
     Stage::kCen, Severity::kWarning},
    {"cen:092:BR-Z-08", "BR-Z-08",
     "[BR-Z-08]-In a VAT breakdown (BG-23) where the VAT category code (BT-118) is \" "
     "Zero rated\" the VAT category taxable amount (BT-116) shall equal the sum of "
     "Invoice line net amounts (BT-131) minus the sum of Document level allowance amounts "
     "(BT-92) plus the sum of Document level charge amounts (BT-99) where the VAT "
     "category codes (BT-151, BT-95, BT-102) are \"Zero Rated\".",
     family_check(tag::kVat, 18),
     Stage::kCen, Severity::kWarning},
    {"cen:093:BR-Z-09", "BR-Z-09",
     "[BR-Z-09]-The VAT category tax amount (BT-117) in a VAT breakdown (BG-23) where VAT "
     "category code (BT-118) is \"Zero rated\" shall equal 0 (zero).",
     family_check(tag::kVat, 19),
     Stage::kCen, Severity::kError},
    {"cen:094:BR-Z-06", "BR-Z-06",
     "[BR-Z-06]-In a Document level allowance (BG-20) where the Document level allowance "
     "VAT category code (BT-95) is \"Zero rated\" the Document level allowance VAT rate "
     "(BT-96) shall be 0 (zero).",
     family_check(tag::kVat, 20),
     Stage::kCen, Severity::kError},
    {"cen:095:BR-Z-05", "BR-Z-05",
     "[BR-Z-05]-In an Invoice line (BG-25) where the Invoiced item VAT category code "
     "(BT-151) is \"Zero rated\" the Invoiced item VAT rate (BT-152) shall be 0 (zero).",
     family_check(tag::kVat, 21),
     Stage::kCen, Severity::kError},
    {"cen:096:BR-DEC-13", "BR-DEC-13",
     "[BR-DEC-13]-The allowed maximum number of decimals for the Invoice total VAT amount "
     "(BT-110) is 2.",
     parameter_check(tag::kTaxAmountDecimals, "DocumentCurrencyCode"),
     Stage::kCen, Severity::kWarning},
    {"cen:097:BR-DEC-15", "BR-DEC-15",
     "[BR-DEC-15]-The allowed maximum number of decimals for the Invoice total VAT amount "
     "in accounting currency (BT-111) is 2.",
     parameter_check(tag::kTaxAmountDecimals, "TaxCurrencyCode"),
     Stage::kCen, Severity::kWarning},
    {"cen:098:BR-CL-01", "BR-CL-01",
     "[BR-CL-01]-The document type code MUST be coded by the invoice and credit note "
     "related code lists of UNTDID 1001.",
     family_check(tag::kCodeLists, 0),
     Stage::kCen, Severity::kError},
    {"cen:099:BR-CL-03", "BR-CL-03",
     "[BR-CL-03]-currencyID MUST be coded using ISO code list 4217 alpha-3",
     family_check(tag::kCodeLists, 1),
     Stage::kCen, Severity::kError},
    {"cen:100:BR-CL-04", "BR-CL-04",
     "[BR-CL-04]-Invoice currency code MUST be coded using ISO code list 4217 alpha-3",
     family_check(tag::kCodeLists, 2),
     Stage::kCen, Severity::kError},
    {"cen:101:BR-CL-05", "BR-CL-05",
     "[BR-CL-05]-Tax currency code MUST be coded using ISO code list 4217 alpha-3",
     family_check(tag::kCodeLists, 3),
     Stage::kCen, Severity::kError},
    {"cen:102:BR-CL-14", "BR-CL-14",
     "[BR-CL-14]-Country codes in an invoice MUST be coded using ISO code list 3166-1",
     family_check(tag::kCodeLists, 4),
     Stage::kCen, Severity::kWarning},
    {"cen:103:BR-CL-16", "BR-CL-16",
     "[BR-CL-16]-Payment means in an invoice MUST be coded using UNCL4461 code list",
     family_check(tag::kCodeLists, 5),
     Stage::kCen, Severity::kWarning},
    {"cen:104:BR-CL-18", "BR-CL-18",
     "[BR-CL-18]-Invoice tax categories MUST be coded using UNCL5305 code list.",
     family_check(tag::kCodeLists, 6),
     Stage::kCen, Severity::kError},
    {"cen:105:BR-S-05", "BR-S-05",
     "[BR-S-05]-For invoice items (BG-25) in which the VAT category code of invoiced "
     "items (BT-151) is \"Standard rated\" the VAT rate of the invoiced item (BT-152) "
     "must be greater than zero.",
     family_check(tag::kVat, 22),
     Stage::kCen, Severity::kWarning},
    {"ksa:001:BR-KSA-F-06-C3", "BR-KSA-F-06-C3",
     "[BR-KSA-F-06-C3] - Field character limits for Purchase order ID field (BT-13) have "
     "not been met. The maximum limit is 127 characters.",
     family_check(tag::kKsaCommon, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:002:BR-KSA-98", "BR-KSA-98",
     "[BR-KSA-98] - The simplified invoice should be submitted within 24 hours of issuing "
     "the invoice.",
     family_check(tag::kKsaDates, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:003:BR-KSA-F-06-C5", "BR-KSA-F-06-C5",
     "[BR-KSA-F-06-C5] - Field character limits for Contract ID field (BT-12) have not "
     "been met. The maximum limit is 127 characters .",
     family_check(tag::kKsaCommon, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:004:BR-KSA-03", "BR-KSA-03",
     "[BR-KSA-03]-The invoice must contain a unique identifier (\"UUID\") (KSA-1) given "
     "by the unit that issued the document (unique message identifier for interchange "
     "process). This value must contain only letters, digits, and dashes.",
     family_check(tag::kKsaCommon, 2),
     Stage::kKsa, Severity::kError},
    {"ksa:005:BR-KSA-27", "BR-KSA-27",
     "[BR-KSA-27]-The document must contain a QR code (KSA-14), and this code must be "
     "base64Binary.",
     family_check(tag::kKsaCommon, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:006:BR-CL-KSA-14", "BR-CL-KSA-14",
     "[KSA-14]Field character limit for QR Code field has been exceeded. The maximum "
     "character limit for this field is 1000 characters.",
     family_check(tag::kKsaCommon, 4),
     Stage::kKsa, Severity::kError},
    {"ksa:007:BR-KSA-33", "BR-KSA-33",
     "[BR-KSA-33]-Each invoice must have an invoice counter value (KSA-16).",
     family_check(tag::kKsaCommon, 5),
     Stage::kKsa, Severity::kError},
    {"ksa:008:BR-KSA-92", "BR-KSA-92",
     "[BR-KSA-92]-If it's a B2G invoice transaction type (KSA 2, position 9 = 01), then "
     "the\n                           Contract ID (BT-12) must be present in a tax "
     "invoice and associated credit notes and debit notes\n                           "
     "(KSA-2, position 1 and 2 = 01).\n                        ",
     family_check(tag::kKsaCommon, 6),
     Stage::kKsa, Severity::kError},
    {"ksa:009:BR-KSA-34", "BR-KSA-34",
     "[BR-KSA-34]-The invoice counter value (KSA-16) contains only digits.",
     family_check(tag::kKsaCommon, 7),
     Stage::kKsa, Severity::kError},
    {"ksa:010:BR-CUSTOM-VALIDATION-01", "BR-CUSTOM-VALIDATION-01",
     "[BR-CUSTOM-VALIDATION-01]- The Seller VAT registration number or seller group VAT "
     "registration number (BT-31) of The invoice must not match the buyer VAT "
     "registration number (BT-48) .",
     family_check(tag::kKsaCommon, 8),
     Stage::kKsa, Severity::kError},
    {"ksa:011:BR-KSA-39", "BR-KSA-39",
     "[BR-KSA-39]-The invoice must contain the seller VAT registration number or seller "
     "group VAT registration number (BT-31).",
     family_check(tag::kKsaCommon, 9),
     Stage::kKsa, Severity::kError},
    {"ksa:012:BR-KSA-08", "BR-KSA-08",
     "[BR-KSA-08]-The seller identification (BT-29) must exist only once with one of the "
     "scheme ID (BT-29-1) (CRN, MOM, MLS, SAG, OTH, 700) and must contain only "
     "alphanumeric characters. Commercial Registration number with \"CRN\" as schemeID. "
     "MOMRAH license with \"MOM\" as schemeID. MHRSD license with \"MLS\" as schemeID. "
     "700 Number with \"700\" as schemeID. MISA license with \"SAG\" as schemeID. Other "
     "OD with \"OTH\" as schemeID. In case of multiple commercial registrations, the "
     "seller should fill the commercial registration of the branch in respect of which "
     "the Tax Invoice is being issued. In case multiple IDs exist then one of the above "
     "must be entered following the sequence specified above.",
     family_check(tag::kKsaCommon, 10),
     Stage::kKsa, Severity::kWarning},
    {"ksa:013:BR-KSA-61", "BR-KSA-61",
     "[BR-KSA-61]-Previous invoice hash (KSA-13) must exist in an invoice.",
     family_check(tag::kKsaCommon, 11),
     Stage::kKsa, Severity::kWarning},
    {"ksa:014:BR-KSA-68", "BR-KSA-68",
     "[BR-KSA-68]-Tax currency code (BT-6) must exist in an invoice.",
     family_check(tag::kKsaCommon, 12),
     Stage::kKsa, Severity::kError},
    {"ksa:015:BR-KSA-CL-06", "BR-KSA-CL-06",
     "[BR-KSA-CL-06]-Code for the reason for document level charge (BT-105) and the code "
     "for the reason for invoice line charge (BT-145) MUST be coded using UNTDID 7161 "
     "code list. https://unece.org/fileadmin/DAM/trade/untdid/d16b/tred/tred7161.htm",
     family_check(tag::kKsaCommon, 13),
     Stage::kKsa, Severity::kWarning},
    {"ksa:016:BR-KSA-70", "BR-KSA-70",
     "[BR-KSA-70]-The invoice must contain Invoice Issue Time (KSA-25). This value should "
     "be in the format: hh:mm:ss for time expressed in local time (eg 19:20:30) or "
     "hh:mm:ssZ for time expressed in UTC (eg 19:20:30Z).\"The invoice must contain "
     "Invoice Issue Time (KSA-25). This value should be in the format: hh:mm:ss for time "
     "expressed in local time (eg 19:20:30) or hh:mm:ssZ for time expressed in UTC (eg "
     "19:20:30Z).",
     family_check(tag::kKsaDates, 1),
     Stage::kKsa, Severity::kError},
    {"ksa:017:BR-KSA-80", "BR-KSA-80",
     "[BR-KSA-80] - The Pre-Paid amount (BT-113) must be equal to the sum total of the "
     "Prepayment VAT category Taxable Amount (KSA-31) and the Prepayment VAT Category Tax "
     "Amount (KSA-32).",
     family_check(tag::kKsaPrepayment, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:018:BR-KSA-79", "BR-KSA-79",
     "[BR-KSA-79]-The Prepayment VAT Category Tax Amount (KSA-32) must be Prepayment VAT "
     "category Taxable Amount( (KSA-31) x Prepayment VAT rate (KSA-34) /100).",
     family_check(tag::kKsaPrepayment, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:019:BR-KSA-79", "BR-KSA-79",
     "[BR-KSA-79]-The Prepayment VAT Category Tax Amount (KSA-32) must be Prepayment VAT "
     "category Taxable Amount( (KSA-31) x Prepayment VAT rate (KSA-34) /100).",
     family_check(tag::kKsaPrepayment, 2),
     Stage::kKsa, Severity::kWarning},
    {"ksa:020:BR-KSA-74", "BR-KSA-74",
     "[BR-KSA-74]-Prepayment Document Type Code (KSA-30) for the Invoice line document "
     "reference must be '386'.",
     family_check(tag::kKsaPrepayment, 3),
     Stage::kKsa, Severity::kError},
    {"ksa:021:BR-KSA-82", "BR-KSA-82",
     "[BR-KSA-82]-An Invoice line (BG-25) where Prepayment Document Type Code (KSA-30) is "
     "provided, then Item net price (BT-146); Invoice line allowance amount (BT-136); "
     "Invoice line charge amount (BT-141); Item line net amount (BT-131); line VAT amount "
     "(KSA-11); and line amount with VAT (KSA-12) for that line shall be 0 (Zero), if "
     "exist. ",
     family_check(tag::kKsaPrepayment, 4),
     Stage::kKsa, Severity::kError},
    {"ksa:022:BR-KSA-82", "BR-KSA-82",
     "[BR-KSA-82]-An Invoice line (BG-25) where Prepayment Document Type Code (KSA-30) is "
     "provided, then Item net price (BT-146); Invoice line allowance amount (BT-136); "
     "Invoice line charge amount (BT-141); Item line net amount (BT-131); line VAT amount "
     "(KSA-11); and line amount with VAT (KSA-12) for that line shall be 0 (Zero), if "
     "exist. ",
     family_check(tag::kKsaPrepayment, 5),
     Stage::kKsa, Severity::kError},
    {"ksa:023:BR-KSA-73", "BR-KSA-73",
     "[BR-KSA-73]-If Pre-Paid amount (BT-113) is provided, then the following data is "
     "mandatory to provide as additional invoice line(s) -Prepayment ID (KSA-26) "
     "-Sequential invoice number (BT-1) of the prepayment invoice(s)-Prepayment Issue "
     "Date (KSA-28) -Issue date (BT-2) of the prepayment invoice(s) Prepayment Issue Time "
     "(KSA-29) - Issue time (KSA-25) of the prepayment invoice(s) Prepayment Document "
     "Type Code (KSA-30)- Invoice type code (BT-3) must be 386. ",
     family_check(tag::kKsaPrepayment, 6),
     Stage::kKsa, Severity::kWarning},
    {"ksa:024:BR-KSA-73", "BR-KSA-73",
     "[BR-KSA-73]-If Pre-Paid amount (BT-113) is provided, then the following data is "
     "mandatory to provide as additional invoice line(s) -Prepayment ID (KSA-26) "
     "-Sequential invoice number (BT-1) of the prepayment invoice(s)-Prepayment Issue "
     "Date (KSA-28) -Issue date (BT-2) of the prepayment invoice(s) Prepayment Issue Time "
     "(KSA-29) - Issue time (KSA-25) of the prepayment invoice(s) Prepayment Document "
     "Type Code (KSA-30)- Invoice type code (BT-3) must be 386 ",
     family_check(tag::kKsaPrepayment, 7),
     Stage::kKsa, Severity::kWarning},
    {"ksa:025:BR-KSA-75", "BR-KSA-75",
     "[BR-KSA-75]-If Prepayment Document Type code (KSA-30) is provided in an Invoice "
     "Line, then the following data is mandatory to provide in that invoice line - "
     "Prepayment VAT category Taxable Amount (KSA-31) - Sum total of taxable amounts "
     "subject to specific VAT Category code of the prepayment invoice(s); Prepayment VAT "
     "Category Tax Amount (KSA-32) - Sum total of tax amounts subject to specific VAT "
     "Category code of the prepayment invoice(s); Prepayment VAT category code (KSA-33) - "
     "the VAT category code of the associated Prepayment invoice(s); Prepayment VAT rate "
     "(KSA-34) - VAT rate of the specific VAT Category code of the prepayment invoice(s)",
     family_check(tag::kKsaPrepayment, 8),
     Stage::kKsa, Severity::kWarning},
    {"ksa:026:BR-KSA-79", "BR-KSA-79",
     "[BR-KSA-79]-The Prepayment VAT Category Tax Amount (KSA-32) must be Prepayment VAT "
     "category Taxable Amount( (KSA-31) x Prepayment VAT rate (KSA-34) /100).",
     family_check(tag::kKsaPrepayment, 9),
     Stage::kKsa, Severity::kWarning},
    {"ksa:027:BR-KSA-79", "BR-KSA-79",
     "[BR-KSA-79]-The Prepayment VAT Category Tax Amount (KSA-32) must be Prepayment VAT "
     "category Taxable Amount( (KSA-31) x Prepayment VAT rate (KSA-34) /100).",
     family_check(tag::kKsaPrepayment, 10),
     Stage::kKsa, Severity::kWarning},
    {"ksa:028:BR-KSA-DEC-06", "BR-KSA-DEC-06",
     "[BR-KSA-DEC-06]-Prepayment VAT category Taxable Amount (KSA-31) and Prepayment VAT "
     "Category Tax Amount (KSA-32) must have a maximum two decimals.",
     family_check(tag::kKsaPrepayment, 11),
     Stage::kKsa, Severity::kWarning},
    {"ksa:029:BR-KSA-76", "BR-KSA-76",
     "[BR-KSA-76]-An Invoice line (BG-25) where the Prepayment VAT category code (KSA-33) "
     "is \"Zero rated\" the Prepayment VAT rate (KSA-34) shall be 0 (zero).",
     family_check(tag::kKsaPrepayment, 12),
     Stage::kKsa, Severity::kWarning},
    {"ksa:030:BR-KSA-77", "BR-KSA-77",
     "[BR-KSA-77]-An Invoice line (BG-25) where the Prepayment VAT category code (KSA-33) "
     "is \"Exempt from VAT\" the Prepayment VAT rate (KSA-34) shall be 0 (zero).",
     family_check(tag::kKsaPrepayment, 13),
     Stage::kKsa, Severity::kWarning},
    {"ksa:031:BR-KSA-78", "BR-KSA-78",
     "[BR-KSA-78]-An Invoice line (BG-25) where the Prepayment VAT category code (KSA-33) "
     "is \"Not subject to VAT\" the Prepayment VAT rate (KSA-34) shall be 0 (zero).",
     family_check(tag::kKsaPrepayment, 14),
     Stage::kKsa, Severity::kWarning},
    {"ksa:032:BR-KSA-49", "BR-KSA-49",
     "[BR-KSA-49]-If the tax exemption reason code (BT-121) is equal to VATEX-SA-EDU or "
     "VATEX-SA-HEA, then the other buyer ID (BT-46) is mandatory and must be national ID "
     "(BT-46-1 = NAT).",
     family_check(tag::kKsaCommon, 14),
     Stage::kKsa, Severity::kError},
    {"ksa:033:BR-KSA-04", "BR-KSA-04",
     "[BR-KSA-04]-The document issue date (BT-2) must be less or equal to the current date.",
     family_check(tag::kKsaDates, 2),
     Stage::kKsa, Severity::kError},
    {"ksa:034:BR-KSA-05", "BR-KSA-05",
     "[BR-KSA-05]-The invoice type code (BT-3) must be equal to one of value from the "
     "subset of UN/CEFACT code list 1001, D.16B agreed for KSA electronic invoices. "
     "Please refer paragraph 11.2.1 of XML implementation Standards.",
     family_check(tag::kKsaFields, 0),
     Stage::kKsa, Severity::kError},
    {"ksa:035:BR-KSA-06", "BR-KSA-06",
     "[BR-KSA-06]-The invoice transaction code (KSA-2) must exist and respect the "
     "following structure:\n                        NNPNESBCG\n                        "
     "where\n                        NN (positions 1 and 2) = invoice subtype:\n          "
     "              - 01 for tax invoice\n                        - 02 for simplified tax "
     "invoice\n                        P (position 3) = 3rd Party invoice transaction, 0 "
     "for false, 1 for true;\n                        N (position 4) = Nominal invoice "
     "transaction, 0 for false, 1 for true;\n                        E (position 5) = "
     "Exports invoice transaction, 0 for false, 1 for true;\n                        S "
     "(position 6) = Summary invoice transaction, 0 for false, 1 for true;\n              "
     "          B (position 7) = Self billed invoice transaction, 0 for false, 1 for "
     "true;\n                        C (position 8) = Continuous Supply invoice "
     "transaction, 0 for false, 1 for true;\n                        G (position 9) = B2G "
     "invoice transaction, 0 for false, 1 for true\n                     ",
     family_check(tag::kKsaFields, 1),
     Stage::kKsa, Severity::kError},
    {"ksa:036:BR-KSA-F-06-C40", "BR-KSA-F-06-C40",
     "[BR-KSA-F-06-C40]-Field character limits for Invoice transaction code (KSA-2) have "
     "not been met. The minimum limit is 7 characters and the maximum limit is 9 "
     "characters.",
     family_check(tag::kKsaFields, 2),
     Stage::kKsa, Severity::kWarning},
    {"ksa:037:BR-KSA-F-08", "BR-KSA-F-08",
     "[BR-KSA-F-08] - The value provided in Other Seller ID (BT-29) or Other Buyer ID "
     "(BT-46) for the scheme ID 'CRN' appears to be\n                  incorrect. Please "
     "recheck the value to avoid non-compliance.\n               ",
     family_check(tag::kIdentity, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:038:BR-KSA-F-09", "BR-KSA-F-09",
     "[BR-KSA-F-09] - The value provided in Other Seller ID (BT-29) or Other Buyer ID "
     "(BT-46) for the scheme ID '700' appears to be incorrect. Please recheck the value "
     "to avoid non-compliance.",
     family_check(tag::kIdentity, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:039:BR-KSA-F-12", "BR-KSA-F-12",
     "\n                  [BR-KSA-F-12] - The Other Seller/Buyer schema ID (BT-29-1 or "
     "BT-46-1) contains spaces. Please recheck the attribute and remove the empty space "
     "to avoid non-compliance.\n               ",
     family_check(tag::kIdentity, 2),
     Stage::kKsa, Severity::kWarning},
    {"ksa:040:BR-KSA-F-13", "BR-KSA-F-13",
     "\n                  [BR-KSA-F-13] - Please recheck Other Seller/Buyer ID (BT-29 or "
     "BT-46) as it contains an invalid value.\n               ",
     family_check(tag::kIdentity, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:041:BR-KSA-14", "BR-KSA-14",
     "[BR-KSA-14]-The buyer identification (BT-46), required only if buyer is not VAT "
     "registered, then the buyer identification (BT-46) must be provided with one of the "
     "scheme IDs (BT-46-1) (TIN, CRN, MOM, MLS, 700, SAG, NAT, GCC, IQA, PAS, OTH) and "
     "must contain only alphanumeric characters. Tax Identification Number \"TIN\" as "
     "schemeID ;Commercial registration number with \"CRN\" as schemeID ;MOMRAH license "
     "with \"MOM\" as schemeID ;MHRSD license with \"MLS\" as schemeID ;700 Number with "
     "\"700\" as schemeID ;MISA license with \"SAG\" as schemeID ;National ID with "
     "\"NAT\" as schemeID ;GCC ID with \"GCC\" as schemeID ;Iqama Number with \"IQA\" as "
     "schemeID ;Passport ID with \"PAS\" as schemeID ;Other ID with \"OTH\" as schemeID. "
     ";In case of multiple commercial registrations, the seller should fill the "
     "commercial registration of the branch in respect of which the Tax Invoice is being "
     "issued. In case multiple IDs exist then one of the above must be entered following "
     "the sequence specified above",
     family_check(tag::kIdentity, 4),
     Stage::kKsa, Severity::kError},
    {"ksa:042:BR-KSA-F-07", "BR-KSA-F-07",
     "[BR-KSA-F-07] - The value provided in Other Buyer ID (BT-46) for scheme ID 'TIN' "
     "appears to be incorrect. Please recheck the value to avoid non-compliance.\n        "
     "             ",
     family_check(tag::kIdentity, 5),
     Stage::kKsa, Severity::kWarning},
    {"ksa:043:BR-KSA-F-10", "BR-KSA-F-10",
     "[BR-KSA-F-10] - The value provided in Other Buyer ID (BT-46) for the scheme ID "
     "'NAT' appears to be incorrect. Please recheck the value to avoid non-compliance.",
     family_check(tag::kIdentity, 6),
     Stage::kKsa, Severity::kWarning},
    {"ksa:044:BR-KSA-F-11", "BR-KSA-F-11",
     "[BR-KSA-F-11] - The value provided in Other Buyer ID (BT-46) for the scheme ID "
     "'IQA' appears to be incorrect. Please recheck the value to avoid non-compliance. ",
     family_check(tag::kIdentity, 7),
     Stage::kKsa, Severity::kWarning},
    {"ksa:045:BR-KSA-F-06-C4", "BR-KSA-F-06-C4",
     "[BR-KSA-F-06-C4] - Field character limits for the Seller Address - Street field "
     "(BT-35) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 1000 characters.",
     family_check(tag::kIdentity, 8),
     Stage::kKsa, Severity::kWarning},
    {"ksa:046:BR-KSA-09", "BR-KSA-09",
     "[BR-KSA-09]-Seller address must contain street name (BT-35), building number "
     "(KSA-17), postal code (BT-38), city (BT-37), district (KSA-3), country code "
     "(BT-40). For more information please access this link: "
     "https://splonline.com.sa/en/national-address-1/",
     family_check(tag::kIdentity, 9),
     Stage::kKsa, Severity::kWarning},
    {"ksa:047:BR-KSA-F-06-C11", "BR-KSA-F-06-C11",
     "[BR-KSA-F-06-C11] - Field character limits for the Buyer Address - Additional "
     "street field (BT-51) have not been met. The maximum limit is 127 characters.\n      "
     "               ",
     family_check(tag::kIdentity, 10),
     Stage::kKsa, Severity::kWarning},
    {"ksa:048:BR-KSA-F-06-C7", "BR-KSA-F-06-C7",
     "[BR-KSA-F-06-C7] - Field character limits for the Seller Address - City field "
     "(BT-37) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 127 characters.\n                     ",
     family_check(tag::kIdentity, 11),
     Stage::kKsa, Severity::kWarning},
    {"ksa:049:BR-KSA-F-06-C6", "BR-KSA-F-06-C6",
     "[BR-KSA-F-06-C6] - Field character limits for the Seller Address - Additional "
     "street field (BT-36) have not been met. The maximum limit is 127 characters.",
     family_check(tag::kIdentity, 12),
     Stage::kKsa, Severity::kWarning},
    {"ksa:050:BR-KSA-66", "BR-KSA-66",
     "[BR-KSA-66]-Seller postal code (BT-38) must be 5 digits.",
     family_check(tag::kIdentity, 13),
     Stage::kKsa, Severity::kWarning},
    {"ksa:051:BR-KSA-26", "BR-KSA-26",
     "[BR-KSA-26]-If the invoice contains the previous invoice hash (KSA-13), this hash "
     "must be base64 encoded SHA256.\n                        The hash shall be computed "
     "using the following method as described in the ds:transforms block in the XML "
     "Invoice Specifications:\n                        1. Remove the "
     "<Invoice><ext:UBLExtensions/> block\n                        2. Remove the "
     "<Invoice><cac:AdditionalDocumentReference/> block where <cbc:ID/> = QR\n            "
     "            3. Remove the <Invoice><cac:Signature/> block\n                        "
     "4. Canonicalize the Invoice using the C14N11 standard\n                        5. "
     "Hash the resulting string using SHA256 to a binary object\n                        "
     "6. Base64 encode the binary object to generate the digest value\n                   "
     "     For the first invoice, the previous invoice hash is "
     "\"NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==\", "
     "the equivalent for base64 encoded SHA256 of \"0\" (zero) character.",
     family_check(tag::kKsaCommon, 15),
     Stage::kKsa, Severity::kWarning},
    {"ksa:052:BR-KSA-28", "BR-KSA-28",
     "[BR-KSA-28]-If the cryptographic stamp (KSA-15) exists in the invoice, this "
     "cryptographic stamp (KSA-15) must contain the exact  "
     "\"urn:oasis:names:specification:ubl:signature:1\" value for signature information "
     "ID.",
     family_check(tag::kKsaCommon, 16),
     Stage::kKsa, Severity::kError},
    {"ksa:053:BR-KSA-29", "BR-KSA-29",
     "[BR-KSA-29]-If the cryptographic stamp (KSA-15) exists in the invoice, this  "
     "cryptographic stamp (KSA-15) must contain the exact  "
     "\"urn:oasis:names:specification:ubl:signature:Invoice\" value for referenced "
     "signature ID and signature ID.",
     family_check(tag::kKsaCommon, 17),
     Stage::kKsa, Severity::kWarning},
    {"ksa:054:BR-KSA-30", "BR-KSA-30",
     "[BR-KSA-30]-The document cryptographic stamp (KSA-15) must contain the exact  "
     "\"urn:oasis:names:specification:ubl:dsig:enveloped:xades\" value for signature "
     "method.",
     family_check(tag::kKsaCommon, 18),
     Stage::kKsa, Severity::kError},
    {"ksa:055:BR-KSA-35", "BR-KSA-35",
     "[BR-KSA-35]-If the invoice contains a supply end date (KSA-24), then the invoice "
     "must contain a supply date (KSA-5).",
     family_check(tag::kKsaCommon, 19),
     Stage::kKsa, Severity::kWarning},
    {"ksa:056:BR-KSA-36", "BR-KSA-36",
     "[BR-KSA-36]-If the invoice contains a supply end date (KSA-24), then this date must "
     "be greater than or equal to the supply date (KSA-5).",
     family_check(tag::kKsaDates, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:057:BR-KSA-37", "BR-KSA-37",
     "[BR-KSA-37]-The seller address building number must contain 4 digits.",
     family_check(tag::kIdentity, 14),
     Stage::kKsa, Severity::kWarning},
    {"ksa:058:BR-KSA-40", "BR-KSA-40",
     "[BR-KSA-40]-If it exists in the invoice, the seller VAT registration number (BT-31) "
     "must contain 15 digits. The first and the last digits are \"3\"..",
     family_check(tag::kIdentity, 15),
     Stage::kKsa, Severity::kError},
    {"ksa:059:BR-KSA-42", "BR-KSA-42",
     "The buyer name (BT-44) must be present in the tax invoice and associated credit "
     "notes and debit notes (KSA-2, position 1 and 2 = 01). ",
     family_check(tag::kKsaCommon, 20),
     Stage::kKsa, Severity::kWarning},
    {"ksa:060:BR-KSA-51", "BR-KSA-51",
     "[BR-KSA-51]-The  line amount with VAT (KSA-12) must be Invoice line net amount "
     "(BT-131) + Line VAT amount (KSA-11).",
     family_check(tag::kKsaArithmetic, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:061:BR-KSA-18", "BR-KSA-18",
     "[BR-KSA-18]-VAT category code must contain one of the values (S, Z, E, O).",
     family_check(tag::kKsaExemptions, 0),
     Stage::kKsa, Severity::kError},
    {"ksa:062:BR-KSA-F-06-C16", "BR-KSA-F-06-C16",
     "[BR-KSA-F-06-C16]-Field character limits for VAT exemption reason text field "
     "(BT-120) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 1000 characters.",
     family_check(tag::kKsaExemptions, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:063:BR-KSA-63", "BR-KSA-63",
     "[BR-KSA-63]-If the buyer country code (BT-55) is \"SA\", then these fields are "
     "mandatory:street name (BT-50), building number (KSA-18), postal code (BT-53), city "
     "(BT-52), District (KSA-4), country code (BT-55).For more information please access "
     "this link:https://splonline.com.sa/en/national-address-1/",
     family_check(tag::kKsaBuyer, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:064:BR-KSA-F-06-C28", "BR-KSA-F-06-C28",
     "[BR-KSA-F-06-C28] - Field character limits for the Buyer Address - District field "
     "(KSA-4) have not been met. The minimum limit is 1 character  and the maximum limit "
     "is 127 characters.\n                        ",
     family_check(tag::kKsaBuyer, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:065:BR-KSA-F-06-C29", "BR-KSA-F-06-C29",
     "[BR-KSA-F-06-C29] - Field character limits for the Buyer Address - District field "
     "(KSA-4) have not been met. The maximum limit is 127 characters.\n                   "
     "     ",
     family_check(tag::kKsaBuyer, 2),
     Stage::kKsa, Severity::kWarning},
    {"ksa:066:BR-KSA-F-06-C9", "BR-KSA-F-06-C9",
     "[BR-KSA-F-06-C9] - Field character limits for the Seller Address - District field "
     "(KSA-3) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 127 characters.\n                     ",
     family_check(tag::kKsaBuyer, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:067:BR-KSA-67", "BR-KSA-67",
     "[BR-KSA-67]-If the buyer country code (BT-55) is \"SA\", then the Buyer postal "
     "code(BT-53) must be 5 digits.",
     family_check(tag::kKsaBuyer, 4),
     Stage::kKsa, Severity::kWarning},
    {"ksa:068:BR-KSA-72", "BR-KSA-72",
     "If the Invoice is a simplified invoice type and is a summary invoice (KSA-2, "
     "position 1 and 2 = 02, position 6 = 1), then a supply date (KSA-5) and supply end "
     "date (KSA-24) must be present\n                        ",
     family_check(tag::kKsaBuyer, 5),
     Stage::kKsa, Severity::kError},
    {"ksa:069:BR-KSA-52", "BR-KSA-52",
     "[BR-KSA-52]-The line VAT amount (KSA-11) is mandatory for tax invoice and "
     "associated credit notes and debit notes (KSA-2, position 1 and 2 = 01).",
     family_check(tag::kKsaBuyer, 6),
     Stage::kKsa, Severity::kError},
    {"ksa:070:BR-KSA-F-06-C23", "BR-KSA-F-06-C23",
     "[BR-KSA-F-06-C23] - Field character limits for the Buyer Address - Street field "
     "(BT-50) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 1000 characters.\n                        ",
     family_check(tag::kKsaBuyer, 7),
     Stage::kKsa, Severity::kWarning},
    {"ksa:071:BR-KSA-F-06-C25", "BR-KSA-F-06-C25",
     "[BR-KSA-F-06-C25] - Field character limits for the Buyer Address - City field "
     "(BT-52) have not been met. The minimum limit is 1 character and the maximum limit "
     "is 127 characters.\n                        ",
     family_check(tag::kKsaBuyer, 8),
     Stage::kKsa, Severity::kWarning},
    {"ksa:072:BR-KSA-F-06-C32", "BR-KSA-F-06-C32",
     "[BR-KSA-F-06-C32] - Field character limits for Buyer name field (BT-44) have not "
     "been met. The maximum limit is 1000 characters.\n                        ",
     family_check(tag::kKsaBuyer, 9),
     Stage::kKsa, Severity::kWarning},
    {"ksa:073:BR-KSA-F-06-C12", "BR-KSA-F-06-C12",
     "[BR-KSA-F-06-C12] - Field character limits for Buyer name field (BT-44) have not "
     "been met. The minimum limit is 1 character and the maximum limit is 1000 "
     "characters.\n                     ",
     family_check(tag::kKsaBuyer, 10),
     Stage::kKsa, Severity::kWarning},
    {"ksa:074:BR-KSA-53", "BR-KSA-53",
     "[BR-KSA-53]-The line amount with VAT (KSA-12) is mandatory for tax invoice and "
     "associated credit notes and debit notes (KSA-2, position 1 and 2 = 01).",
     family_check(tag::kKsaBuyer, 11),
     Stage::kKsa, Severity::kError},
    {"ksa:075:BR-KSA-F-06-C14", "BR-KSA-F-06-C14",
     "[BR-KSA-F-06-C14]Field character limits for Payment terms field (KSA-22) have not "
     "been met. The maximum limit is 1000 characters.",
     family_check(tag::kKsaBuyer, 12),
     Stage::kKsa, Severity::kWarning},
    {"ksa:076:BR-KSA-F-06-C24", "BR-KSA-F-06-C24",
     "[BR-KSA-F-06-C24] - Field character limits for the Buyer Address - Street field "
     "(BT-50) have not been met. The maximum limit is 1000 characters.\n                  "
     "      ",
     family_check(tag::kKsaBuyer, 13),
     Stage::kKsa, Severity::kWarning},
    {"ksa:077:BR-KSA-F-06-C26", "BR-KSA-F-06-C26",
     "[BR-KSA-F-06-C26] - Field character limits for the Buyer Address - City field "
     "(BT-52) have not been met. The maximum limit is 127 characters.\n                   "
     "  ",
     family_check(tag::kKsaBuyer, 14),
     Stage::kKsa, Severity::kWarning},
    {"ksa:078:BR-KSA-16", "BR-KSA-16",
     "[BR-KSA-16]-Payment means code (BT-81) in an invoice exist, then it must contain "
     "one of the values from subset of UNTDID 4461 code list",
     family_check(tag::kKsaBuyer, 15),
     Stage::kKsa, Severity::kWarning},
    {"ksa:079:BR-KSA-10", "BR-KSA-10",
     "[BR-KSA-10]-Where the Buyer Country Code (BT-55) is other than 'SA' Buyer address "
     "must contain a street (BT-50), city (BT-52), country code (BT-55). This rule does "
     "not apply on the simplified tax invoices and associated credit notes and debit "
     "notes (KSA-2, position 1 and 2 = 02).",
     family_check(tag::kKsaBuyer, 16),
     Stage::kKsa, Severity::kWarning},
    {"ksa:080:BR-KSA-F-06-C15", "BR-KSA-F-06-C15",
     "[BR-KSA-F-06-C15] - Field character limits for Payment account identifier field "
     "(BT-84) have not been met. The maximum limit is 127 characters.\n                   "
     "  ",
     family_check(tag::kKsaBuyer, 17),
     Stage::kKsa, Severity::kWarning},
    {"ksa:081:BR-KSA-15", "BR-KSA-15",
     "[BR-KSA-15]-The tax invoice  ((invoice type code (BT-30) = 388) and (invoice "
     "transaction code (KSA-2) has \"01\" as first 2 digits)) must contain the supply "
     "date (KSA-5).",
     family_check(tag::kKsaBuyer, 18),
     Stage::kKsa, Severity::kWarning},
    {"ksa:082:BR-KSA-17", "BR-KSA-17",
     "[BR-KSA-17]-Debit and credit note (invoice type code (BT-3) is equal to 383 or 381) "
     "must contain the reason (KSA-10) for this invoice type issuing.",
     family_check(tag::kKsaBuyer, 19),
     Stage::kKsa, Severity::kError},
    {"ksa:083:BR-KSA-17", "BR-KSA-17",
     "[BR-KSA-17]-Debit and credit note (invoice type code (BT-3) is equal to 383 or 381) "
     "must contain the reason (KSA-10) for this invoice type issuing.",
     family_check(tag::kKsaBuyer, 20),
     Stage::kKsa, Severity::kError},
    {"ksa:084:BR-KSA-F-06-C13", "BR-KSA-F-06-C13",
     "[BR-KSA-F-06-C13] - Field character limits for Reasons for issuance of credit / "
     "debit note field (KSA-10) have not been met. The minimum limit is 1 character and "
     "the maximum limit is 1000 characters .\n                        ",
     family_check(tag::kKsaBuyer, 21),
     Stage::kKsa, Severity::kWarning},
    {"ksa:085:BR-KSA-56", "BR-KSA-56",
     "[BR-KSA-56]-For credit notes ((BT-3) has the value of 381) and debit notes ((BT-3) "
     "has the value of 383), the billing reference ID (BT-25) is  mandatory.",
     family_check(tag::kKsaBuyer, 22),
     Stage::kKsa, Severity::kWarning},
    {"ksa:086:BR-KSA-F-06-C22", "BR-KSA-F-06-C22",
     "[BR-KSA-F-06-C22]-Field character limits for Billing reference ID field (BT-25) "
     "have not been met. The minimum limit is 1 character and the maximum limit is 5000 "
     "characters.",
     family_check(tag::kKsaBuyer, 23),
     Stage::kKsa, Severity::kError},
    {"ksa:087:BR-KSA-56", "BR-KSA-56",
     "[BR-KSA-56]-For credit notes ((BT-3) has the value of 381) and debit notes ((BT-3) "
     "has the value of 383), the billing reference ID (BT-25) is  mandatory.",
     family_check(tag::kKsaBuyer, 24),
     Stage::kKsa, Severity::kWarning},
    {"ksa:088:BR-KSA-25", "BR-KSA-25",
     "[BR-KSA-25]-If it is a simplified tax invoice or an associated credit note or a "
     "debit note (KSA-2, position 1 and 2 = 02) and the tax exemption reason code "
     "(BT-121) is equal with VATEX-SA-EDU or VATEX-SA-HEA, then buyer name (BT-44) is "
     "mandatory.",
     family_check(tag::kKsaBuyer, 25),
     Stage::kKsa, Severity::kWarning},
    {"ksa:089:BR-KSA-31", "BR-KSA-31",
     "\n                        [BR-KSA-31]- For Simplified Tax Invoices and associated "
     "credit notes and debit notes (KSA-2, position 1 and 2 = 02), transaction types "
     "\"self-billing\" (KSA-2, position 7 = True) is not allowed.",
     family_check(tag::kKsaBuyer, 26),
     Stage::kKsa, Severity::kError},
    {"ksa:090:BR-KSA-60", "BR-KSA-60",
     "[BR-KSA-60]-Cryptographic stamp (KSA-15) must exist in simplified tax invoices and "
     "associated credit notes and debit notes (KSA-2, position 1 and 2 = 02).",
     family_check(tag::kKsaBuyer, 27),
     Stage::kKsa, Severity::kWarning},
    {"ksa:091:BR-KSA-71", "BR-KSA-71",
     "If the Invoice is a simplified invoice type and is a summary invoice (KSA-2, "
     "position 1 and 2 = 02, position 6 = 1),then the buyer name must be present.",
     family_check(tag::kKsaBuyer, 28),
     Stage::kKsa, Severity::kWarning},
    {"ksa:092:BR-KSA-07", "BR-KSA-07",
     "[BR-KSA-07]-Self billing is not allowed (KSA-2, position 7 cannot be \"1\") for "
     "export invoices (KSA-2, position 5 = 1).",
     family_check(tag::kKsaBuyer, 29),
     Stage::kKsa, Severity::kError},
    {"ksa:093:BR-KSA-99", "BR-KSA-99",
     "If it exists in the invoice,  the buyer VAT registration number or buyer group VAT "
     "registration number (BT-48) should not be left empty in the tax invoice and "
     "associated credit notes and debit notes (KSA-2, position 1 and 2 = 01).",
     family_check(tag::kKsaBuyer, 30),
     Stage::kKsa, Severity::kWarning},
    {"ksa:094:BR-KSA-44", "BR-KSA-44",
     "[BR-KSA-44]-If it exists in the invoice,the buyer VAT registration number or buyer "
     "group VAT registration number (BT-48) must contain 15 digits. The first digit and "
     "the last digit is \"3\".",
     family_check(tag::kIdentity, 16),
     Stage::kKsa, Severity::kError},
    {"ksa:095:BR-KSA-DEC-01", "BR-KSA-DEC-01",
     "[BR-KSA-DEC-01]-The allowance percentage values (BT-94, BT-138) must be from 0.00 "
     "to 100.00, with maximum two decimal places. Only numerals are accepted, the "
     "percentage symbol (%) is not allowed.",
     family_check(tag::kKsaAdjustments, 0),
     Stage::kKsa, Severity::kError},
    {"ksa:096:BR-KSA-19", "BR-KSA-19",
     "[BR-KSA-19]-Each Document level charge (BG-21) shall have a code for the reason for "
     "document level charge (BT-105).",
     family_check(tag::kKsaAdjustments, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:097:BR-KSA-21", "BR-KSA-21",
     "[BR-KSA-21]-Each Document level charge (BG-21) shall have a Reason for document "
     "level charge (BT-104).",
     family_check(tag::kKsaAdjustments, 2),
     Stage::kKsa, Severity::kWarning},
    {"ksa:098:BR-KSA-F-06-C33", "BR-KSA-F-06-C33",
     "[BR-KSA-F-06-C33] -Field character limits for Reason for the document level charge "
     "(BT-104) have not been met. The maximum limit is 1,000 characters. ",
     family_check(tag::kKsaAdjustments, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:099:BR-KSA-20", "BR-KSA-20",
     "[BR-KSA-20]-Each Invoice line charge (BG-28) shall have a code for the reason for "
     "invoice line charge (BT-145).",
     family_check(tag::kKsaAdjustments, 4),
     Stage::kKsa, Severity::kWarning},
    {"ksa:100:BR-KSA-22", "BR-KSA-22",
     "[BR-KSA-22]- Each Invoice line charge (BG-28) shall have a Reason for invoice line "
     "charge (BT-144).",
     family_check(tag::kKsaAdjustments, 5),
     Stage::kKsa, Severity::kWarning},
    {"ksa:101:BR-KSA-F-06-C34", "BR-KSA-F-06-C34",
     "[BR-KSA-F-06-C34] -Field character limits for Reason for invoice line charge "
     "(BT-144) have not been met. The maximum limit is 1,000 characters. ",
     family_check(tag::kKsaAdjustments, 6),
     Stage::kKsa, Severity::kWarning},
    {"ksa:102:BR-KSA-F-06-C35", "BR-KSA-F-06-C35",
     "[BR-KSA-F-06-C35] -Field character limits for Reason for the document level "
     "allowance (BT-97) have not been met. The maximum limit is 1,000 characters. ",
     family_check(tag::kKsaAdjustments, 7),
     Stage::kKsa, Severity::kWarning},
    {"ksa:103:BR-KSA-11", "BR-KSA-11",
     "[BR-KSA-11]-An Invoice line (BG-25) where the VAT category code (BT-151) is \"Not "
     "subject to VAT\", an invoiced item VAT rate (BT-152) shall be 0 (zero), if exist.",
     family_check(tag::kKsaAdjustments, 8),
     Stage::kKsa, Severity::kError},
    {"ksa:104:BR-KSA-12", "BR-KSA-12",
     "[BR-KSA-12]-A Document level allowance (BG-20) where VAT category code (BT-95) is "
     "\"Not subject to VAT\", a Document level allowance VAT rate (BT-96) shall be 0 "
     "(Zero), if exist.",
     family_check(tag::kKsaAdjustments, 9),
     Stage::kKsa, Severity::kWarning},
    {"ksa:105:BR-KSA-13", "BR-KSA-13",
     "[BR-KSA-13]-A Document level charge (BG-21) where the VAT category code (BT-102) is "
     "\"Not subject to VAT\", a Document level charge VAT rate (BT-103) shall be 0 "
     "(zero), if exist.",
     family_check(tag::kKsaAdjustments, 10),
     Stage::kKsa, Severity::kWarning},
    {"ksa:106:BR-KSA-F-06-C36", "BR-KSA-F-06-C36",
     "[BR-KSA-F-06-C36] -Field character limits for Reason for the invoice line allowance "
     "(BT-139) have not been met. The maximum limit is 1,000 characters. ",
     family_check(tag::kKsaAdjustments, 11),
     Stage::kKsa, Severity::kWarning},
    {"ksa:107:BR-KSA-81", "BR-KSA-81",
     "[BR-KSA-81]-The other Buyer ID (BT-46) must present in the tax invoice and "
     "associated debit notes and credit notes (KSA-2, position 1 and 2 = 01), where the "
     "buyer VAT registration number or buyer group VAT registration number (BT-48) is not "
     "provided.",
     family_check(tag::kKsaAdjustments, 12),
     Stage::kKsa, Severity::kWarning},
    {"ksa:108:BR-KSA-DEC-02", "BR-KSA-DEC-02",
     "[BR-KSA-DEC-02]-The VAT rates (BT-96, BT-103, BT-119, BT-152, KSA-34) must be from "
     "0.00 to 100.00, with maximum two decimals.Only numerals are accepted, the "
     "percentage symbol (%) is not allowed.",
     family_check(tag::kKsaAdjustments, 13),
     Stage::kKsa, Severity::kError},
    {"ksa:109:BR-KSA-DEC-03", "BR-KSA-DEC-03",
     "[BR-KSA-DEC-03]-VAT amount at line level (KSA-11) must have a maximum two decimals.",
     family_check(tag::kKsaAdjustments, 14),
     Stage::kKsa, Severity::kWarning},
    {"ksa:110:BR-KSA-DEC-04", "BR-KSA-DEC-04",
     "[BR-KSA-DEC-04]-Amount with VAT at line level (KSA-12) must have a maximum two decimals.",
     family_check(tag::kKsaAdjustments, 15),
     Stage::kKsa, Severity::kWarning},
    {"ksa:111:BR-KSA-CL-01", "BR-KSA-CL-01",
     "[BR-KSA-CL-01]-Currency code (BT-5) must be according to ISO 4217:2005",
     family_check(tag::kKsaCurrency, 0),
     Stage::kKsa, Severity::kError},
    {"ksa:112:BR-KSA-CL-02", "BR-KSA-CL-02",
     "[BR-KSA-CL-02]-All currencyID attributes (BT-5) must have the same value as the "
     "invoice currency code (BT-5), except for the invoice total VAT amount in accounting "
     "currency (BT-111).",
     family_check(tag::kKsaCurrency, 1),
     Stage::kKsa, Severity::kError},
    {"ksa:113:BR-KSA-CL-03", "BR-KSA-CL-03",
     "[BR-KSA-CL-03]-Mime code must be according to subset of IANA code list.",
     family_check(tag::kKsaExemptions, 2),
     Stage::kKsa, Severity::kError},
    {"ksa:114:BR-KSA-83", "BR-KSA-83",
     "[BR-KSA-83]-A VAT breakdown (BG-23) with VAT Category code (BT-118) 'Exempt from "
     "VAT' or 'Zero rated' or 'Not subject to VAT' shall have a VAT exemption (or "
     "exception) reason text (BT-120) with one of the values from paragraph 11.2.4 of XML "
     "implementation standards on Tax exemption (or exception) reason text - specific to "
     "Saudi Arabia. ",
     family_check(tag::kKsaExemptions, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:115:BR-KSA-CL-04", "BR-KSA-CL-04",
     "[BR-KSA-CL-04]-If VAT category Code (BT-118) is 'Z', or 'E', VAT exemption (or "
     "exception) reason code (BT-121) must exist with one of the values from paragraph "
     "11.2.4 of XML implementation standards on Tax exemption (or exception) reason code "
     "- specific to Saudi Arabia. ",
     family_check(tag::kKsaExemptions, 4),
     Stage::kKsa, Severity::kWarning},
    {"ksa:116:BR-KSA-24", "BR-KSA-24",
     "[BR-KSA-24]-A VAT breakdown (BG-23) with VAT Category code (BT-118) 'Not subject to "
     "VAT' shall have a VAT exception reason code (BT-121)",
     family_check(tag::kKsaExemptions, 5),
     Stage::kKsa, Severity::kWarning},
    {"ksa:117:BR-KSA-23", "BR-KSA-23",
     "[BR-KSA-23]-A VAT breakdown (BG-23) with VAT Category code (BT-118) 'Exempt from "
     "VAT' shall have a VAT exemption reason code (BT-121).",
     family_check(tag::kKsaExemptions, 6),
     Stage::kKsa, Severity::kWarning},
    {"ksa:118:BR-KSA-69", "BR-KSA-69",
     "[BR-KSA-69]-A VAT breakdown (BG-23) with VAT Category code (BT-118) 'Zero rated' "
     "shall have a VAT exception reason code (BT-121).",
     family_check(tag::kKsaExemptions, 7),
     Stage::kKsa, Severity::kWarning},
    {"ksa:119:BR-KSA-84", "BR-KSA-84",
     "The Document level allowance VAT rate (BT-96), Document level Charge VAT rate "
     "(BT-103), VAT category rate(BT-119), Invoiced item VAT rate (BT-152), Prepayment "
     "VAT rate(KSA-34) must be limited to one of the following values (5 or 15) when the "
     "relevant Document level allowance VAT category code (BT-95), Document level Charge "
     "VAT category code(BT-102), VAT category code(BT-118), Invoiced item VAT category "
     "code(BT-151), Prepayment VAT Category Code (KSA-33) is \"S\"- \"Standard rated\".  "
     "In other words, for Standard Rate VAT Category the rate can either be 15% or 5%. ",
     family_check(tag::kKsaExemptions, 8),
     Stage::kKsa, Severity::kError},
    {"ksa:120:BR-KSA-84", "BR-KSA-84",
     "The Document level allowance VAT rate (BT-96), Document level Charge VAT rate "
     "(BT-103), VAT category rate(BT-119), Invoiced item VAT rate (BT-152), Prepayment "
     "VAT rate(KSA-34) must be limited to one of the following values (5 or 15) when the "
     "relevant Document level allowance VAT category code (BT-95), Document level Charge "
     "VAT category code(BT-102), VAT category code(BT-118), Invoiced item VAT category "
     "code(BT-151), Prepayment VAT Category Code (KSA-33) is \"S\"- \"Standard rated\".  "
     "In other words, for Standard Rate VAT Category the rate can either be 15% or 5%. ",
     family_check(tag::kKsaExemptions, 9),
     Stage::kKsa, Severity::kError},
    {"ksa:121:BR-KSA-84", "BR-KSA-84",
     "The Document level allowance VAT rate (BT-96), Document level Charge VAT rate "
     "(BT-103), VAT category rate(BT-119), Invoiced item VAT rate (BT-152), Prepayment "
     "VAT rate(KSA-34) must be limited to one of the following values (5 or 15) when the "
     "relevant Document level allowance VAT category code (BT-95), Document level Charge "
     "VAT category code(BT-102), VAT category code(BT-118), Invoiced item VAT category "
     "code(BT-151), Prepayment VAT Category Code (KSA-33) is \"S\"- \"Standard rated\".  "
     "In other words, for Standard Rate VAT Category the rate can either be 15% or 5%. ",
     family_check(tag::kKsaExemptions, 10),
     Stage::kKsa, Severity::kError},
    {"ksa:122:BR-KSA-84", "BR-KSA-84",
     "The Document level allowance VAT rate (BT-96), Document level Charge VAT rate "
     "(BT-103), VAT category rate(BT-119), Invoiced item VAT rate (BT-152), Prepayment "
     "VAT rate(KSA-34) must be limited to one of the following values (5 or 15) when the "
     "relevant Document level allowance VAT category code (BT-95), Document level Charge "
     "VAT category code(BT-102), VAT category code(BT-118), Invoiced item VAT category "
     "code(BT-151), Prepayment VAT Category Code (KSA-33) is \"S\"- \"Standard rated\".  "
     "In other words, for Standard Rate VAT Category the rate can either be 15% or 5%. ",
     family_check(tag::kKsaExemptions, 11),
     Stage::kKsa, Severity::kError},
    {"ksa:123:BR-KSA-93", "BR-KSA-93",
     "[BR-KSA-93]-An Invoice line (BG-25) where the Prepayment VAT category code (KSA-33) "
     "is \"Zero-rated\" the Prepayment VAT exception reason code (KSA-41) should be "
     "provided.",
     family_check(tag::kKsaExemptions, 12),
     Stage::kKsa, Severity::kWarning},
    {"ksa:124:BR-KSA-94", "BR-KSA-94",
     "[BR-KSA-94]-An Invoice line (BG-25) where the Prepayment VAT category code (KSA-33) "
     "is \" Exempt from VAT \" the Prepayment VAT exemption reason code (KSA-41) should "
     "be provided.",
     family_check(tag::kKsaExemptions, 13),
     Stage::kKsa, Severity::kWarning},
    {"ksa:125:BR-KSA-95", "BR-KSA-95",
     "[BR-KSA-95]-An Invoice line (BG-25) where the Prepayment VAT category code (KSA-33) "
     "is \" Not subject to VAT \" the Prepayment VAT exception reason code (KSA-41) "
     "should be provided.",
     family_check(tag::kKsaExemptions, 14),
     Stage::kKsa, Severity::kWarning},
    {"ksa:126:BR-KSA-96", "BR-KSA-96",
     "[BR-KSA-96]-An Invoice line (BG-25) with the Prepayment VAT category code (KSA-33) "
     "'Exempt from VAT' or 'Zero rated' or 'Not subject to VAT' shall have a Prepayment "
     "VAT exemption(or exception) reason text (KSA-42) with one of the values from "
     "paragraph 11.2.4 of XML implementation standards on Tax exemption (or exception) "
     "reason text - specific to Saudi Arabia. ",
     family_check(tag::kKsaExemptions, 15),
     Stage::kKsa, Severity::kWarning},
    {"ksa:127:BR-KSA-CL-07", "BR-KSA-CL-07",
     "[BR-KSA-CL-07]-If the Prepayment VAT Category Code(KSA-33) is 'Z', or 'E' or 'O', "
     "the Prepayment VAT exemption (or exception) reason code(KSA-41) must exist with one "
     "of the values from paragraph 11.2.4 of XML implementation standards on Tax "
     "exemption (or exception) reason code - specific to Saudi Arabia. ",
     family_check(tag::kKsaExemptions, 16),
     Stage::kKsa, Severity::kWarning},
    {"ksa:128:BR-KSA-F-06-C39", "BR-KSA-F-06-C39",
     "[BR-KSA-F-06-C39] - Field character limits for the Prepayment VAT exemption reason "
     "text (KSA-42) have not been met. The maximum limit is 1000 characters.",
     family_check(tag::kKsaExemptions, 17),
     Stage::kKsa, Severity::kWarning},
    {"ksa:129:BR-KSA-F-01", "BR-KSA-F-01",
     "[BR-KSA-F-01]-A date MUST be formatted YYYY-MM-DD, in accordance to the \"Calendar "
     "date complete representation\" as specified by ISO 8601:2004, format YYYY-MM-DD.",
     family_check(tag::kKsaDates, 4),
     Stage::kKsa, Severity::kError},
    {"ksa:130:BR-KSA-F-05", "BR-KSA-F-05",
     "[BR-KSA-F-05]-Prepayment Issue Time (KSA-29) must be in the format: hh:mm:ss for "
     "time expressed in local time or hh:mm:ssZ for time expressed in UTC.(eg 19:20:30)",
     family_check(tag::kKsaDates, 5),
     Stage::kKsa, Severity::kWarning},
    {"ksa:131:BR-KSA-F-02", "BR-KSA-F-02",
     "[BR-KSA-F-02]-Allowance/Charge Indicator value MUST equal to 'false'/’True’ respectively.",
     family_check(tag::kKsaCurrency, 2),
     Stage::kKsa, Severity::kError},
    {"ksa:132:BR-KSA-F-04", "BR-KSA-F-04",
     "[BR-KSA-F-04]-All the document amounts and quantities must be positive, unless "
     "specified otherwise.",
     family_check(tag::kKsaCurrency, 3),
     Stage::kKsa, Severity::kError},
    {"ksa:133:BR-KSA-EN16931-01", "BR-KSA-EN16931-01",
     "[BR-KSA-EN16931-01]-Business process (BT-23) must be \"reporting:1.0\".",
     family_check(tag::kKsaFields, 3),
     Stage::kKsa, Severity::kError},
    {"ksa:134:BR-KSA-EN16931-08", "BR-KSA-EN16931-08",
     "[BR-KSA-EN16931-08]-Only one tax total (BG-22) with tax subtotals must be "
     "provided.Refer to Calculation of VAT.",
     family_check(tag::kKsaFields, 4),
     Stage::kKsa, Severity::kWarning},
    {"ksa:135:BR-KSA-97", "BR-KSA-97",
     "[BR-KSA-97]-If the Document Currency Code (BT-5) is different from \"SAR\", then "
     "the value in \"Invoice total VAT amount (BT-110)\" cannot be the same as the value "
     "in \"Invoice total VAT amount in accounting currency (BT-111)\".",
     family_check(tag::kKsaArithmetic, 1),
     Stage::kKsa, Severity::kWarning},
    {"ksa:136:BR-KSA-EN16931-02", "BR-KSA-EN16931-02",
     "[BR-KSA-EN16931-02]-VAT accounting currency code (BT-6) must be \"SAR\".",
     family_check(tag::kTaxCurrencySar, 0),
     Stage::kKsa, Severity::kError},
    {"ksa:137:BR-KSA-EN16931-09", "BR-KSA-EN16931-09",
     "[BR-KSA-EN16931-09]-Only one tax total (BG-22) without tax subtotals (BG-23) must "
     "be provided when tax currency code is provided .",
     family_check(tag::kTaxCurrencyTotal, 0),
     Stage::kKsa, Severity::kWarning},
    {"ksa:138:BR-KSA-EN16931-03", "BR-KSA-EN16931-03",
     "[BR-KSA-EN16931-03]-Allowance/Charge amount (BT-92, BT-99, BT-136, BT-141) must "
     "equal base amount (BT-93, BT-100, BT-137, BT-142)  * percentage (BT-94, BT-101, "
     "BT-138, BT-143) / 100 if base amount and percentage exists.",
     family_check(tag::kKsaArithmetic, 2),
     Stage::kKsa, Severity::kWarning},
    {"ksa:139:BR-KSA-EN16931-05", "BR-KSA-EN16931-05",
     "[BR-KSA-EN16931-05]-Allowance/Charge percentage (BT-94, BT-101, BT-138, BT-143) "
     "must be provided when the allowance/Charge base amount (BT-93, BT-100, BT-137, "
     "BT-142) is provided.",
     family_check(tag::kKsaFields, 5),
     Stage::kKsa, Severity::kWarning},
    {"ksa:140:BR-KSA-EN16931-04", "BR-KSA-EN16931-04",
     "[BR-KSA-EN16931-04]-Allowance/Charge base amount (BT-93, BT-100, BT-137, BT-142) "
     "must be provided when allowance/Charge percentage (BT-94, BT-101,BT-138, BT-143) is "
     "provided.",
     family_check(tag::kKsaFields, 6),
     Stage::kKsa, Severity::kWarning},
    {"ksa:141:BR-KSA-EN16931-06", "BR-KSA-EN16931-06",
     "[BR-KSA-EN16931-06]-Charge on price level (BG-29) is not allowed. The value of "
     "Indicator should be 'false'.",
     family_check(tag::kKsaFields, 7),
     Stage::kKsa, Severity::kError},
    {"ksa:142:BR-KSA-EN16931-11", "BR-KSA-EN16931-11",
     "[BR-KSA-EN16931-11]-Invoice line net amount (BT-131) must equal (Invoiced quantity "
     "(BT-129) * (Item net price (BT-146) / item price base quantity (BT-149))-) + Sum of "
     "invoice line charge amount (BT-141) - Sum of invoice line allowance amount (BT-136).",
     family_check(tag::kKsaArithmetic, 3),
     Stage::kKsa, Severity::kWarning},
    {"ksa:143:BR-KSA-F-06-C21", "BR-KSA-F-06-C21",
     "[BR-KSA-F-06-C21] - Field character limits for Item price base quantity unit code "
     "field (BT-150) have not been met. The maximum limit is 127 characters.\n            "
     "         ",
     family_check(tag::kKsaFields, 8),
     Stage::kKsa, Severity::kWarning},
    {"ksa:144:BR-KSA-EN16931-12", "BR-KSA-EN16931-12",
     "[BR-KSA-EN16931-12]-Base quantity (BT-149) must be a positive number above zero.",
     family_check(tag::kKsaFields, 9),
     Stage::kKsa, Severity::kError},
    {"ksa:145:BR-KSA-EN16931-07", "BR-KSA-EN16931-07",
     "[BR-KSA-EN16931-07]-Item net price (BT-146) must equal (Item Gross price (BT-148) - "
     "Allowance amount (BT-147)) when gross price is provided.",
     family_check(tag::kKsaAdjustments, 16),
     Stage::kKsa, Severity::kError},
    {"ksa:146:BR-KSA-85", "BR-KSA-85",
     "[BR-KSA-85]-The Buyer's contact phone number (BT-57) shall start with \"0\" or "
     "\"+\", followed by a maximum of 15 number and minimum 4 character after the \"+\" "
     "or \"0\" , if exist.",
     family_check(tag::kIdentity, 17),
     Stage::kKsa, Severity::kWarning},
    {"ksa:147:BR-KSA-F-06-C37", "BR-KSA-F-06-C37",
     "[BR-KSA-F-06-C37] - Field character limits for the contact name - Buyer's contact "
     "point field (BT-56) have not been met. The maximum limit is 1000 characters.\n      "
     "               ",
     family_check(tag::kIdentity, 18),
     Stage::kKsa, Severity::kWarning},
    {"ksa:148:BR-KSA-F-06-C38", "BR-KSA-F-06-C38",
     "[BR-KSA-F-06-C38] - Field character limits for the contact note - Buyer's Contact "
     "Note field (KSA-35) have not been met. The maximum limit is 1000 characters.\n      "
     "               ",
     family_check(tag::kIdentity, 19),
     Stage::kKsa, Severity::kWarning},
    {"ksa:149:BR-KSA-87", "BR-KSA-87",
     "[BR-KSA-87] If the tax exchange rate (KSA-36) exists, then Source Currency Code\n   "
     "                     (KSA-37), Target Currency Code (KSA-38) and Calculation Rate "
     "(KSA-39) shall be provided\n                     ",
     family_check(tag::kKsaCurrency, 4),
     Stage::kKsa, Severity::kWarning},
    {"ksa:150:BR-KSA-88", "BR-KSA-88",
     "[BR-KSA-88] If exist, Source Currency Code (KSA-37) must be the same as Invoice "
     "currency code (BT-5)",
     family_check(tag::kKsaCurrency, 5),
     Stage::kKsa, Severity::kError},
    {"ksa:151:BR-KSA-89", "BR-KSA-89",
     "[BR-KSA-89] If exists, Target Currency Code (KSA-38) must be the same as the Tax "
     "currency code (BT-6)",
     family_check(tag::kKsaCurrency, 6),
     Stage::kKsa, Severity::kError},
    {"ksa:152:BR-KSA-90", "BR-KSA-90",
     "[BR-KSA-90] If exists, the allowed maximum number of digits for the Tax Exchange "
     "Rate (KSA-39) is 14.",
     family_check(tag::kKsaCurrency, 7),
     Stage::kKsa, Severity::kError},
}};

// ---- Compile-time checks of the table's shape.
namespace {

// Counts the rows of one stage with one severity, so that the asserts at the end pin the table's
// make-up; it runs only during constant evaluation, since RULES is constexpr.
constexpr std::size_t count_rows(Stage stage, Severity severity) {
  // A std::size_t counter, the same type as the asserted totals, so the comparison there needs no
  // conversion.
  std::size_t n = 0;
  // The bool of the test converts to 0 or 1, so each row adds exactly one when both stage and
  // severity match and nothing otherwise.
  for (const RuleDefinition& row : RULES) n += row.stage == stage && row.severity == severity;
  // For a stage or severity that no row carries this returns 0, which would make the matching
  // assert fail rather than pass by default.
  return n;
}

// A plain ASCII range test that a constant expression may call; std::isdigit is not constexpr and
// depends on the locale, so it could not serve the id check below.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "<stage>:<nnn>:<code>" with the stage word of the row's stage, nnn its 1-based number
// within the stage and code the row's code.
constexpr bool id_matches_position(const RuleDefinition& row, std::size_t number) {
  // With only two stages in the table, any stage other than kCen is given the "ksa:" prefix here;
  // a row with the wrong stage for its position is still rejected, because ids_follow_positions
  // checks the stage itself as well.
  const std::string_view word = row.stage == Stage::kCen ? "cen:" : "ksa:";
  // A string_view, so substr and indexing below return views and build no strings, which keeps the
  // whole check usable inside a constant evaluation.
  const std::string_view id = row.id;
  // The length test comes first because id[7] and substr(8) need at least nine characters;
  // "cen:001:X" is the shortest id that can pass. Prefix and separator are then matched at fixed
  // offsets 0 to 3 and 7.
  if (id.size() < 9 || id.substr(0, 4) != word || id[7] != ':') return false;
  // Exactly three digits at offsets 4 to 6, so a row number needs its leading zeros: "cen:1:BR-52"
  // fails, as would any stage with more than 999 rows.
  if (!is_digit(id[4]) || !is_digit(id[5]) || !is_digit(id[6])) return false;
  // Builds the number from the three digits; for "cen:042:BR-16" it gives 0*100 + 4*10 + 2 = 42.
  // The unsigned literals make the sum unsigned before it is compared with the expected position.
  const std::size_t n = (id[4] - '0') * 100u + (id[5] - '0') * 10u + (id[6] - '0');
  // The id must carry exactly the row's position and the row's code after the second colon. For
  // "ksa:012:BR-KSA-08" at ksa position 12 with code "BR-KSA-08", both tests hold; an edited code
  // field that no longer matches its id fails here.
  return n == number && id.substr(8) == row.code && !row.code.empty();
}

// Ties every row's id and stage to its index, so that the table is one run of cen rows followed by
// one run of ksa rows, each numbered from 1 without gaps.
constexpr bool ids_follow_positions() {
  // Walks every index of the table once, in order.
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    // Indices below kCenRuleCount must be cen rows and all later ones ksa rows; a ksa row placed
    // among the cen rows fails even if its id is well formed.
    const Stage stage = i < kCenRuleCount ? Stage::kCen : Stage::kKsa;
    // Numbers restart per stage. The asserts below require 105 cen rows, so index 0 expects 1,
    // index 104 expects 105, index 105 expects ksa number 1 and the last index, 256, expects 152.
    const std::size_t number = i < kCenRuleCount ? i + 1 : i + 1 - kCenRuleCount;
    // Returns at the first row out of place; the static_assert then reports only that some id is
    // wrong, not which one.
    if (RULES[i].stage != stage || !id_matches_position(RULES[i], number)) return false;
  }
  // Reached only when every row matched its stage and number.
  return true;
}

// Compares every pair of ids once; with 257 rows that is 257 * 256 / 2 = 32896 comparisons, all at
// compile time.
constexpr bool ids_unique() {
  // The outer index picks each row in turn.
  for (std::size_t i = 0; i < kRuleCount; ++i) {
    // Starting at i + 1 skips comparing a row with itself and checks each unordered pair only
    // once.
    for (std::size_t j = i + 1; j < kRuleCount; ++j) {
      // Any two equal ids end the check with false.
      if (RULES[i].id == RULES[j].id) return false;
    }
  }
  // No pair matched, so every id in the table is distinct.
  return true;
}

// Rows per family tag, as the families define them.
constexpr std::array<std::size_t, tag::kCount> kRowsPerTag = {
    14, 12, 6, 9, 8, 3, 1,               // structural context kinds 0 to 6
    20, 10, 0, 7, 6, 31, 21, 23, 17, 18,  // tags 7 to 16
    8, 6, 15, 4,                          // tags 17 to 20
    1, 8, 1, 1, 2, 1, 2, 1, 1};           // tags 21 to 29

// Counts the rows of each family tag and compares those counts with kRowsPerTag, so adding,
// removing or retagging a row requires the matching entry to change too. The entries total 257,
// which equals the 105 cen and 152 ksa rows asserted below.
constexpr bool rows_per_tag_match() {
  // One counter per tag, value-initialized to zero by the empty braces.
  std::array<std::size_t, tag::kCount> seen{};
  // Every row counts once, whatever its stage or kind of check.
  for (const RuleDefinition& row : RULES) {
    // A tag at or beyond tag::kCount has no slot in seen; the check fails here before indexing out
    // of range.
    if (row.check.tag >= tag::kCount) return false;
    // Structural kinds and family tags share this one counter array, as they do in kRowsPerTag.
    ++seen[row.check.tag];
  }
  // std::array compares element by element, so each of the tag::kCount counts must match. An entry
  // of 0 passes only when no row carries that tag.
  return seen == kRowsPerTag;
}

// Families 7 to 20 number their rows 0 to n-1, each once; the document families 21 to 29
// and the structural kinds use sub-index 0, except kind 4 (0 allowances, 1 charges).
constexpr bool sub_indices_match() {
  // For each tag in turn, tallies how many rows use each sub-index and compares the tallies with a
  // pattern that depends on the kind of family. Tags with no rows give all-zero tallies and pass
  // only where the pattern also expects zeros.
  for (std::uint8_t t = 0; t < tag::kCount; ++t) {
    // A fresh tally per tag; 64 slots cover every sub-index in use, the largest being 30 on
    // kKsaBuyer's 31 rows.
    std::array<std::size_t, 64> seen{};
    // All rows are scanned for every tag, so the cost is tag::kCount times 257 steps.
    for (const RuleDefinition& row : RULES) {
      // Rows of other tags are not counted for this one.
      if (row.check.tag != t) continue;
      // A sub-index that does not fit in the tally fails the check instead of writing past the
      // array.
      if (row.check.sub >= seen.size()) return false;
      // Counts rows per sub-index, so a duplicated sub-index shows up as a tally of 2.
      ++seen[row.check.sub];
    }
    // Every slot is checked, including those above the family's size, so a row with a sub-index
    // beyond the last expected one also fails.
    for (std::size_t s = 0; s < seen.size(); ++s) {
      // Defaults to zero: any slot the cases below do not name must hold no rows.
      std::size_t expected = 0;
      // The numbered families lie between kIdentity and kKsaArithmetic by tag value; each expects
      // one row at each sub-index below its count and none above. For kKsaBuyer, slots 0 to 30
      // must hold 1 each and slots 31 to 63 hold 0; a second row with sub 5 makes slot 5 hold 2
      // and fails.
      if (t >= tag::kIdentity && t <= tag::kKsaArithmetic) {
        expected = s < kRowsPerTag[t] ? 1 : 0;
      } else if (t == static_cast<std::uint8_t>(StructuralContext::kDocumentAllowanceCharges)) {
        // Four allowance rows (BR-31, BR-32, BR-DEC-01, BR-DEC-02) carry sub 0 and four charge
        // rows (BR-36, BR-37, BR-DEC-06, BR-DEC-05) carry sub 1. The fixed 4 also ties this kind's
        // kRowsPerTag entry to 8, because rows_per_tag_match requires that entry to equal the
        // total.
        expected = s < 2 ? 4 : 0;
      } else {
        // Every other tag puts all its rows on sub-index 0: the eight BR-DEC-09 to BR-DEC-18 rows
        // of kTotalsDecimals give slot 0 a tally of 8, equal to their kRowsPerTag entry, and every
        // other slot must stay empty.
        expected = s == 0 ? kRowsPerTag[t] : 0;
      }
      // The first slot that differs from its expectation fails the whole check.
      if (seen[s] != expected) return false;
    }
  }
  // Every tag's tallies matched its pattern.
  return true;
}

// Context paths only on structural kinds 1 and 2 (and there always); parameters only on
// tags 22, 25 and 27 (and there always).
constexpr bool parameters_in_place() {
  // Each row is tested on its own; a single misplaced path or parameter anywhere fails the assert.
  for (const RuleDefinition& row : RULES) {
    // A reference to the row's check, which holds the tag, context path and parameter read below.
    const RuleCheck& c = row.check;
    // Only the kAnyPath and kInvoicePath kinds select contexts by a path, as BR-52 does with
    // kAdditionalDocumentReference and BR-45 does with kTaxTotalTaxSubtotal.
    const bool wants_path = c.tag == static_cast<std::uint8_t>(StructuralContext::kAnyPath) ||
                            c.tag == static_cast<std::uint8_t>(StructuralContext::kInvoicePath);
    // Only these three decimals families take a name parameter, such as "LineExtensionAmount" on
    // BR-DEC-09 or "TaxCurrencyCode" on BR-DEC-15.
    const bool wants_parameter = c.tag == tag::kTotalsDecimals ||
                                 c.tag == tag::kLineAllowanceDecimals ||
                                 c.tag == tag::kTaxAmountDecimals;
    // Requires the path to be present exactly when the kind wants one: a kAnyPath row with an
    // empty path fails, and so does a kRoot row such as BR-02 unless the {} it passes leaves
    // context_path empty.
    if (wants_path != !c.context_path.empty()) return false;
    // The same both-ways test for parameters: a decimals row without its name fails, and so does
    // any other row that carries one.
    if (wants_parameter != !c.parameter.empty()) return false;
  }
  // Every row had a path and a parameter exactly where its tag calls for them.
  return true;
}

// Codes shared by several rows, with the number of rows each has; every other code is
// used once.
struct SharedCode {
  // The code text exactly as written in the rows, compared byte for byte.
  std::string_view code;
  // How many rows must carry that code; it is compared with the length of the code's run after
  // sorting.
  std::size_t rows;
};
// Eight shared codes covering 2 * 6 + 4 * 2 = 20 rows; the other rows must each have a code of
// their own. BR-KSA-79 occurs at ksa 018, 019, 026 and 027, and BR-KSA-84 at ksa 119 to 122.
constexpr SharedCode kSharedCodes[] = {
    {"BR-CO-12", 2},  {"BR-CO-13", 2},  {"BR-KSA-17", 2}, {"BR-KSA-56", 2}, {"BR-KSA-73", 2},
    {"BR-KSA-82", 2}, {"BR-KSA-79", 4}, {"BR-KSA-84", 4}};

// The codes are sorted and counted run by run: a comparison of every row with every other
// takes more steps than a compiler grants one constant evaluation (clang's default bound).
constexpr bool shared_codes_match() {
  // A copy of the codes alone, since RULES itself is constant and cannot be sorted.
  std::array<std::string_view, kRuleCount> codes{};
  // The copy keeps the table's order until it is sorted below.
  for (std::size_t i = 0; i < kRuleCount; ++i) codes[i] = RULES[i].code;
  // std::sort is constexpr from C++20; after sorting, equal codes stand side by side, so each code
  // forms one contiguous run.
  std::sort(codes.begin(), codes.end());
  // No increment here: i jumps to the end of each run, and every run holds at least codes[i]
  // itself, so the loop always advances.
  for (std::size_t i = 0; i < kRuleCount;) {
    // end walks forward while the code matches; when it stops, end - i is the run's length.
    std::size_t end = i;
    while (end < kRuleCount && codes[end] == codes[i]) ++end;
    // Codes not listed in kSharedCodes must occur exactly once.
    std::size_t expected = 1;
    // A linear search of the eight shared codes is cheap because it runs once per distinct code,
    // not once per pair of rows.
    for (const SharedCode& shared : kSharedCodes) {
      // If a code were listed twice, the later entry's count would be used.
      if (shared.code == codes[i]) expected = shared.rows;
    }
    // For BR-KSA-79 the run spans four slots and kSharedCodes also says 4, so the check goes on; a
    // third BR-CO-12 row would make a run of 3 against 2 and fail here.
    if (end - i != expected) return false;
    // Skips past the whole run to the next distinct code.
    i = end;
  }
  // Every run length matched its expected count.
  return true;
}

// Pins the cen error rows at 41; together with the next line it makes 105 cen rows, the count the
// id numbering above runs to.
static_assert(count_rows(Stage::kCen, Severity::kError) == 41);
// 64 cen warnings; 41 + 64 = 105, the highest cen id number.
static_assert(count_rows(Stage::kCen, Severity::kWarning) == 64);
// 51 ksa errors; with the next line, 152 ksa rows.
static_assert(count_rows(Stage::kKsa, Severity::kError) == 51);
// The four counts sum to 41 + 64 + 51 + 101 = 257, the same total that kRowsPerTag gives, so every
// row has one of these two stages and one of these two severities.
static_assert(count_rows(Stage::kKsa, Severity::kWarning) == 101);
// Stops compilation if any id disagrees with its stage, its number within the stage, or its code.
static_assert(ids_follow_positions(), "an id does not match its stage and row number");
// Stops compilation if two rows share an id.
static_assert(ids_unique(), "two rows share an id");
// Stops compilation when a row is added, removed or retagged without the matching change to
// kRowsPerTag.
static_assert(rows_per_tag_match(), "a family has the wrong number of rows");
// Stops compilation when a family's sub-indices repeat, skip a value or leave the pattern its kind
// expects.
static_assert(sub_indices_match(), "a family's sub-indices are not 0 to n-1");
// Stops compilation when a path or parameter appears on a kind that takes none, or is missing
// where the kind needs one.
static_assert(parameters_in_place(), "a row carries a path or parameter it should not");
// Stops compilation when any code occurs a different number of times than kSharedCodes states, or
// a code not listed there occurs more than once.
static_assert(shared_codes_match(), "a code is shared by the wrong number of rows");

}  // namespace
}  // namespace zerqana::rules
