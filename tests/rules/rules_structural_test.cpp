// The structural rules (families 0 to 6) over small documents: their contexts, the
// allowance and charge gate, each requirement at its edges, and their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice/validation/business_rules/structural.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Tests the structural rule families over small invoice and credit note documents built by the
// support helpers. The main table runs each case's rule rows over its text with findings_of,
// reduces the findings with finding_sites to rule id and location pairs, and compares them with
// the expected Sites; an empty expected list means none of the rows fires. A second table checks
// that a duplicated single value or an unreadable indicator ends the run with an EvaluationFailure
// naming the rule and the context location instead of giving a finding. The remaining tests pin
// exact message text, run the structural rows over the writer's fixture documents, and call the
// transaction-code and digit predicates directly.
const std::string kRoot(kInvoiceRootPath);
// Location prefix for credit note documents, used where a case expects a finding under a
// CreditNoteLine rather than under the invoice root.
const std::string kCnRoot(kCreditNoteRootPath);

// Joins the ids with a blank after each one, so rows "a" and "b" give "a b ". The result only
// feeds SCOPED_TRACE, so a failing case also shows which rows it ran.
std::string ids_of(const std::vector<RuleDefinition>& rows) {
  std::string out;
  for (const RuleDefinition& r : rows) out.append(r.id).append(" ");
  return out;
}

// Copies each RULES row whose check reports itself as structural, keeping table order. The fixture
// test uses this list, so any row added to the structural families is also checked against the
// writer's documents.
std::vector<RuleDefinition> structural_rows() {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (row.check.is_structural()) out.push_back(row);
  }
  return out;
}

// Appends s to itself n times, and gives an empty string when n is zero or less. Used to build
// text just inside or just past a length limit: repeat("x", 1001) is one character over a limit of
// 1000.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

// Tax scheme fragment spliced into TaxCategory elements so that these categories carry a VAT
// scheme.
constexpr std::string_view kVatScheme = "<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>";
// Type code whose name attribute is "01" followed by five digits. The predicate test below shows
// that "0100000" counts as a tax invoice, so the payment means cases that use this fragment are on
// a tax invoice.
constexpr std::string_view kTaxInvoiceName = "<cbc:InvoiceTypeCode name=\"0100000\">388</cbc:InvoiceTypeCode>";

// One row of the edge-case table. The expected Sites is compared whole with EXPECT_EQ against the
// (rule id, location) pairs that the case's rows report, so both the set of rules that fire and
// the place each one reports must match.
struct Case {
  const char* name;
  std::vector<RuleDefinition> rows;
  std::string text;
  Sites expected;
};

// Each case varies one requirement at its edge. The paired cases share the same rows and differ
// only in the text, so a changed expectation points to the edge that moved.
TEST(StructuralRules, EdgeCases) {
  // Expected location of the first TaxSubtotal under the first TaxTotal of the invoice root, the
  // context of the breakdown rules BR-45 to BR-48.
  const std::string subtotal = kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal");
  const std::string ac1 = kRoot + step("cac", "AllowanceCharge");
  const std::string line1 = kRoot + step("cac", "InvoiceLine");
  // An allowance template with one "{}" placeholder for the amount. The amount is the only part
  // that changes between the BR-DEC-01 cases.
  const std::string dec_rows_doc = "<cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
                                   "<cbc:Amount>{}</cbc:Amount></cac:AllowanceCharge>";
  // Replaces the first "{}" (two characters) with the amount, so "100.555" becomes
  // <cbc:Amount>100.555</cbc:Amount>. The template holds exactly one placeholder, so find always
  // locates it here.
  const auto allowance_amount = [&](std::string_view amount) {
    std::string s = dec_rows_doc;
    s.replace(s.find("{}"), 2, amount);
    return invoice(s);
  };
  // Worked edges: a note of 1001 characters in one piece fires at the root, but 1000 + comment +
  // 1000 does not, because each text piece is measured on its own. An invoice number of 127
  // characters passes and 128 fires. Three Arabic letters (six bytes) pass the item-name minimum
  // and "ab" fails, so length counts characters, not bytes. For amounts, the characters after the
  // first full stop are counted untrimmed: "100.5" has 1 and passes, "1.2.3" has 3 ("2.3") and
  // "10.12 " has 3 ("12 "), so both fire.
  const std::vector<Case> cases = {
      // A credit note has no invoice-path contexts; its notes are not measured.
      {"credit note breakdown and notes",
       rows_with_ids({"cen:074:BR-45", "cen:075:BR-46", "cen:076:BR-47", "cen:077:BR-48", "cen:079:BR-DEC-19",
                      "cen:080:BR-DEC-20", "cen:033:BR-KSA-F-06-C2"}),
       credit_note("<cbc:Note>" + repeat("x", 1001) + "</cbc:Note><cac:TaxTotal><cac:TaxSubtotal>"
                   "<cbc:TaxAmount>1.555</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>"),
       {}},
      {"invoice breakdown without amounts or category",
       rows_with_ids({"cen:074:BR-45", "cen:075:BR-46", "cen:076:BR-47", "cen:077:BR-48"}),
       invoice("<cac:TaxTotal><cac:TaxSubtotal/></cac:TaxTotal>"),
       {{"cen:074:BR-45", subtotal}, {"cen:075:BR-46", subtotal}, {"cen:076:BR-47", subtotal},
        {"cen:077:BR-48", subtotal}}},
      {"invoice note of 1001 characters in one piece",
       rows_with_ids({"cen:033:BR-KSA-F-06-C2"}),
       invoice("<cbc:Note>" + repeat("x", 1000) + "</cbc:Note><cbc:Note>" + repeat("y", 1001) + "</cbc:Note>"),
       {{"cen:033:BR-KSA-F-06-C2", kRoot}}},
      {"a note split by a comment into two pieces of 1000",
       rows_with_ids({"cen:033:BR-KSA-F-06-C2"}),
       invoice("<cbc:Note>" + repeat("x", 1000) + "<!-- -->" + repeat("y", 1000) + "</cbc:Note>"),
       {}},
      // Allowance and charge rules look only at their own kind.
      {"document charge: charge rules only",
       rows_of_family(static_cast<std::uint8_t>(StructuralContext::kDocumentAllowanceCharges)),
       invoice("<cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator></cac:AllowanceCharge>"),
       {{"cen:006:BR-36", ac1}, {"cen:007:BR-37", ac1}}},
      {"document allowance: allowance rules only",
       rows_of_family(static_cast<std::uint8_t>(StructuralContext::kDocumentAllowanceCharges)),
       invoice("<cac:AllowanceCharge><cbc:ChargeIndicator> false </cbc:ChargeIndicator></cac:AllowanceCharge>"),
       {{"cen:002:BR-31", ac1}, {"cen:003:BR-32", ac1}}},
      {"document allowance or charge without indicator: none",
       rows_of_family(static_cast<std::uint8_t>(StructuralContext::kDocumentAllowanceCharges)),
       invoice("<cac:AllowanceCharge/>"),
       {}},
      {"allowance with a VAT category identifier",
       rows_with_ids({"cen:002:BR-31", "cen:003:BR-32"}),
       invoice(std::string("<cac:AllowanceCharge><cbc:ChargeIndicator>0</cbc:ChargeIndicator><cbc:Amount>1</cbc:Amount>"
                           "<cac:TaxCategory><cbc:ID>S</cbc:ID>") + std::string(kVatScheme) +
               "</cac:TaxCategory></cac:AllowanceCharge>"),
       {}},
      {"allowance whose category identifier is empty (BR-32 wants text)",
       rows_with_ids({"cen:003:BR-32"}),
       invoice(std::string("<cac:AllowanceCharge><cbc:ChargeIndicator>0</cbc:ChargeIndicator>"
                           "<cac:TaxCategory><cbc:ID/>") + std::string(kVatScheme) +
               "</cac:TaxCategory></cac:AllowanceCharge>"),
       {{"cen:003:BR-32", ac1}}},
      // Line allowances: not under an invoice line of the invoice root; under a credit note line.
      {"line allowance under an invoice line of the root",
       rows_with_ids({"cen:066:BR-41"}),
       invoice("<cac:InvoiceLine><cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
               "</cac:AllowanceCharge></cac:InvoiceLine>"),
       {}},
      {"line allowance under a credit note line",
       rows_with_ids({"cen:066:BR-41"}),
       credit_note("<cac:CreditNoteLine><cac:AllowanceCharge><cbc:ChargeIndicator>false</cbc:ChargeIndicator>"
                   "</cac:AllowanceCharge></cac:CreditNoteLine>"),
       {{"cen:066:BR-41", kCnRoot + step("cac", "CreditNoteLine") + step("cac", "AllowanceCharge")}}},
      {"line allowance under an invoice line elsewhere, with and without a true indicator",
       rows_with_ids({"cen:066:BR-41"}),
       invoice("<cbc:Note/><ext:UBLExtensions><cac:InvoiceLine><cac:AllowanceCharge>"
               "<cbc:ChargeIndicator>false</cbc:ChargeIndicator></cac:AllowanceCharge><cac:AllowanceCharge>"
               "<cbc:ChargeIndicator>false</cbc:ChargeIndicator><cbc:ChargeIndicator>true</cbc:ChargeIndicator>"
               "</cac:AllowanceCharge></cac:InvoiceLine></ext:UBLExtensions>"),
       {{"cen:066:BR-41",
         kRoot + step("ext", "UBLExtensions") + step("cac", "InvoiceLine") + step("cac", "AllowanceCharge")}}},
      {"line charge of an invoice line",
       rows_with_ids({"cen:010:BR-43", "cen:011:BR-DEC-27"}),
       invoice("<cac:InvoiceLine><cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>"
               "</cac:AllowanceCharge><cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>"
               "<cbc:Amount>1.001</cbc:Amount></cac:AllowanceCharge></cac:InvoiceLine>"),
       {{"cen:010:BR-43", line1 + step("cac", "AllowanceCharge", 1)},
        {"cen:011:BR-DEC-27", line1 + step("cac", "AllowanceCharge", 2)}}},
      // Lengths count characters of the raw text.
      {"invoice number of 127 characters", rows_with_ids({"cen:032:BR-KSA-F-06-C1"}),
       invoice("<cbc:ID>" + repeat("x", 127) + "</cbc:ID>"), {}},
      {"invoice number of 128 characters", rows_with_ids({"cen:032:BR-KSA-F-06-C1"}),
       invoice("<cbc:ID>" + repeat("x", 128) + "</cbc:ID>"), {{"cen:032:BR-KSA-F-06-C1", kRoot}}},
      {"empty invoice number: BR-02 only", rows_with_ids({"cen:031:BR-02", "cen:032:BR-KSA-F-06-C1"}),
       invoice("<cbc:ID></cbc:ID>"), {{"cen:031:BR-02", kRoot}}},
      {"an invoice number of blanks is not empty", rows_with_ids({"cen:031:BR-02"}), invoice("<cbc:ID> </cbc:ID>"),
       {}},
      {"item name of three Arabic letters (six bytes)", rows_with_ids({"cen:057:BR-KSA-F-06-C19"}),
       invoice("<cac:InvoiceLine><cac:Item><cbc:Name>\xD8\xA8\xD8\xA7\xD8\xA8</cbc:Name></cac:Item></cac:InvoiceLine>"),
       {}},
      {"item name of two characters", rows_with_ids({"cen:057:BR-KSA-F-06-C19"}),
       invoice("<cac:InvoiceLine><cac:Item><cbc:Name>ab</cbc:Name></cac:Item></cac:InvoiceLine>"),
       {{"cen:057:BR-KSA-F-06-C19", line1}}},
      {"unit code of 128 characters", rows_with_ids({"cen:056:BR-KSA-F-06-C18"}),
       invoice("<cac:InvoiceLine><cbc:InvoicedQuantity unitCode=\"" + repeat("u", 128) +
               "\">1</cbc:InvoicedQuantity></cac:InvoiceLine>"),
       {{"cen:056:BR-KSA-F-06-C18", line1}}},
      // Item names of digits only.
      {"item names 12345, A1, Arabic-Indic digits and none", rows_with_ids({"cen:058:BR-KSA-F-C-01"}),
       invoice("<cac:InvoiceLine><cac:Item><cbc:Name>12345</cbc:Name></cac:Item></cac:InvoiceLine>"
               "<cac:InvoiceLine><cac:Item><cbc:Name>A1</cbc:Name></cac:Item></cac:InvoiceLine>"
               "<cac:InvoiceLine><cac:Item><cbc:Name>\xD9\xA1\xD9\xA2</cbc:Name></cac:Item></cac:InvoiceLine>"
               "<cac:InvoiceLine><cac:Item/></cac:InvoiceLine>"),
       {{"cen:058:BR-KSA-F-C-01", line1}, {"cen:058:BR-KSA-F-C-01", kRoot + step("cac", "InvoiceLine", 3)}}},
      // Invoiced quantities.
      {"invoiced quantities 0, 0.0, 00 and a credited quantity", rows_with_ids({"cen:060:BR-22"}),
       invoice("<cac:InvoiceLine><cbc:InvoicedQuantity>0</cbc:InvoicedQuantity></cac:InvoiceLine>"
               "<cac:InvoiceLine><cbc:InvoicedQuantity>0.0</cbc:InvoicedQuantity></cac:InvoiceLine>"
               "<cac:InvoiceLine><cbc:InvoicedQuantity>00</cbc:InvoicedQuantity></cac:InvoiceLine>"
               "<cac:CreditNoteLine><cbc:CreditedQuantity>1</cbc:CreditedQuantity></cac:CreditNoteLine>"),
       {{"cen:060:BR-22", line1}, {"cen:060:BR-22", kRoot + step("cac", "CreditNoteLine")}}},
      // The VAT scheme test upper-cases and normalises.
      {"line category of scheme ' vat ' and of scheme GST", rows_with_ids({"cen:064:BR-CO-04"}),
       invoice("<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cac:TaxScheme>"
               "<cbc:ID> vat </cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>"
               "<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cac:TaxScheme>"
               "<cbc:ID>GST</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>"),
       {{"cen:064:BR-CO-04", kRoot + step("cac", "InvoiceLine", 2)}}},
      {"breakdown rate: a percent, category O, or missing", rows_with_ids({"cen:077:BR-48"}),
       invoice(std::string("<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:Percent>15</cbc:Percent>") +
               std::string(kVatScheme) + "</cac:TaxCategory></cac:TaxSubtotal><cac:TaxSubtotal><cac:TaxCategory>"
               "<cbc:ID> O </cbc:ID>" + std::string(kVatScheme) + "</cac:TaxCategory></cac:TaxSubtotal>"
               "<cac:TaxSubtotal><cac:TaxCategory><cbc:ID>E</cbc:ID>" + std::string(kVatScheme) +
               "</cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>"),
       {{"cen:077:BR-48", kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal", 3)}}},
      // Two decimals: characters after the first full stop, untrimmed.
      {"allowance amount 100.5", rows_with_ids({"cen:004:BR-DEC-01"}), allowance_amount("100.5"), {}},
      {"allowance amount 100", rows_with_ids({"cen:004:BR-DEC-01"}), allowance_amount("100"), {}},
      {"allowance amount 100.555", rows_with_ids({"cen:004:BR-DEC-01"}), allowance_amount("100.555"),
       {{"cen:004:BR-DEC-01", ac1}}},
      {"allowance amount 1.2.3", rows_with_ids({"cen:004:BR-DEC-01"}), allowance_amount("1.2.3"),
       {{"cen:004:BR-DEC-01", ac1}}},
      {"allowance amount 10.12 and a blank", rows_with_ids({"cen:004:BR-DEC-01"}), allowance_amount("10.12 "),
       {{"cen:004:BR-DEC-01", ac1}}},
      // Tax currency totals.
      {"tax currency total in the tax currency", rows_with_ids({"cen:043:BR-53"}),
       invoice("<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">1"
               "</cbc:TaxAmount></cac:TaxTotal>"),
       {}},
      {"tax currency total in another currency", rows_with_ids({"cen:043:BR-53"}),
       invoice("<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">1"
               "</cbc:TaxAmount></cac:TaxTotal>"),
       {{"cen:043:BR-53", kRoot}}},
      {"tax currency with every total carrying subtotals", rows_with_ids({"cen:043:BR-53"}),
       invoice("<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">1"
               "</cbc:TaxAmount><cac:TaxSubtotal/></cac:TaxTotal>"),
       {}},
      // Several codes (schema-invalid, but the rule reads them all): any of them will do.
      {"tax currency totals among several codes", rows_with_ids({"cen:043:BR-53"}),
       invoice("<cbc:TaxCurrencyCode>USD</cbc:TaxCurrencyCode><cbc:TaxCurrencyCode>EUR</cbc:TaxCurrencyCode>"
               "<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><cac:TaxTotal><cbc:TaxAmount currencyID=\"SAR\">1"
               "</cbc:TaxAmount></cac:TaxTotal><cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">1</cbc:TaxAmount>"
               "</cac:TaxTotal>"),
       {}},
      {"tax currency total outside several codes", rows_with_ids({"cen:043:BR-53"}),
       invoice("<cbc:TaxCurrencyCode>USD</cbc:TaxCurrencyCode><cbc:TaxCurrencyCode>EUR</cbc:TaxCurrencyCode>"
               "<cac:TaxTotal><cbc:TaxAmount currencyID=\"EUR\">1</cbc:TaxAmount><cbc:TaxAmount currencyID=\"eur\">1"
               "</cbc:TaxAmount></cac:TaxTotal>"),
       {{"cen:043:BR-53", kRoot}}},
      {"tax currency with a total lacking its amount", rows_with_ids({"cen:043:BR-53"}),
       invoice("<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode><cac:TaxTotal/>"), {{"cen:043:BR-53", kRoot}}},
      // Payment means codes only on tax invoices.
      {"payment means without code, no tax invoice", rows_with_ids({"cen:070:BR-49"}),
       invoice("<cbc:InvoiceTypeCode name=\"0200000\">388</cbc:InvoiceTypeCode><cac:PaymentMeans/>"), {}},
      {"payment means without code on a tax invoice", rows_with_ids({"cen:070:BR-49"}),
       invoice(std::string(kTaxInvoiceName) + "<cac:PaymentMeans/><cac:PaymentMeans><cbc:PaymentMeansCode>10"
                                              "</cbc:PaymentMeansCode></cac:PaymentMeans>"),
       {{"cen:070:BR-49", kRoot + step("cac", "PaymentMeans", 1)}}},
      {"payment means on a document whose name attribute holds 01 and Arabic-Indic digits",
       rows_with_ids({"cen:070:BR-49"}),
       invoice("<cbc:Note name=\"x01\xD9\xA0\xD9\xA0\xD9\xA0\xD9\xA0\xD9\xA0\"/><cac:PaymentMeans/>"),
       {{"cen:070:BR-49", kRoot + step("cac", "PaymentMeans")}}},
      // Type code and lines.
      {"type code and line: blank type code and a credit note line", rows_with_ids({"cen:035:BR-04", "cen:042:BR-16"}),
       credit_note("<cbc:CreditNoteTypeCode> </cbc:CreditNoteTypeCode><cac:CreditNoteLine/>"), {}},
      {"type code and line: both missing", rows_with_ids({"cen:035:BR-04", "cen:042:BR-16"}),
       invoice("<cbc:InvoiceTypeCode/>"), {{"cen:035:BR-04", kRoot}, {"cen:042:BR-16", kRoot}}},
      // Paths anywhere.
      {"supporting documents and item attributes anywhere",
       rows_with_ids({"cen:001:BR-52", "cen:069:BR-54"}),
       invoice("<cac:AdditionalDocumentReference><cbc:ID>1</cbc:ID></cac:AdditionalDocumentReference>"
               "<cac:AdditionalDocumentReference><cbc:ID/></cac:AdditionalDocumentReference><cac:InvoiceLine>"
               "<cac:Item><cac:AdditionalItemProperty><cbc:Name>n</cbc:Name></cac:AdditionalItemProperty>"
               "</cac:Item></cac:InvoiceLine>"),
       {{"cen:001:BR-52", kRoot + step("cac", "AdditionalDocumentReference", 2)},
        {"cen:069:BR-54", line1 + step("cac", "Item") + step("cac", "AdditionalItemProperty")}}},
  };
  // SCOPED_TRACE labels any failure inside the loop with the case name and its row ids. The traces
  // are popped at the end of each iteration.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(ids_of(c.rows));
    // Only the rows listed in the case are evaluated. A finding from a row outside the list cannot
    // appear, so an empty expectation says that the listed rows stay silent on this text.
    EXPECT_EQ(finding_sites(findings_of(c.rows, c.text)), c.expected);
  }
}

// A second value where a rule reads a single value, or a charge indicator that is not a boolean,
// makes the evaluation fail. The run then reports an EvaluationFailure for that row instead of a
// finding.
TEST(StructuralRules, SingleValuesAndIndicatorsEndTheRun) {
  // The location is the rule's context node, not the offending element. Two item names, two unit
  // codes or two tax schemes are all reported at the InvoiceLine, and the bad indicator at its
  // AllowanceCharge.
  struct FailureCase {
    const char* name;
    std::string_view id;
    std::string text;
    FailureKind kind;
    std::string location;
  };
  // The edge-case table accepts "true", "false", " false " and "0" as indicators, while "yes" here
  // gives InvalidBoolean. Duplicated elements of the same name, even with equal text such as two
  // "VAT" identifiers or two amounts of 1, still give MultipleValues.
  const FailureCase cases[] = {
      {"two invoice numbers", "cen:032:BR-KSA-F-06-C1", invoice("<cbc:ID>1</cbc:ID><cbc:ID>2</cbc:ID>"),
       FailureKind::MultipleValues{}, kRoot},
      {"an indicator reading yes", "cen:002:BR-31",
       invoice("<cac:AllowanceCharge><cbc:ChargeIndicator>yes</cbc:ChargeIndicator></cac:AllowanceCharge>"),
       FailureKind::InvalidBoolean{}, kRoot + step("cac", "AllowanceCharge")},
      {"two tax scheme identifiers", "cen:064:BR-CO-04",
       invoice("<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
               "<cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>"),
       FailureKind::MultipleValues{}, kRoot + step("cac", "InvoiceLine")},
      {"two tax schemes of a line category", "cen:064:BR-CO-04",
       invoice("<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory><cac:TaxScheme/><cac:TaxScheme/>"
               "</cac:ClassifiedTaxCategory></cac:Item></cac:InvoiceLine>"),
       FailureKind::MultipleValues{}, kRoot + step("cac", "InvoiceLine")},
      {"two item names", "cen:058:BR-KSA-F-C-01",
       invoice("<cac:InvoiceLine><cac:Item><cbc:Name>a</cbc:Name><cbc:Name>b</cbc:Name></cac:Item>"
               "</cac:InvoiceLine>"),
       FailureKind::MultipleValues{}, kRoot + step("cac", "InvoiceLine")},
      {"two amounts with two decimals to count", "cen:065:BR-DEC-23",
       invoice("<cac:InvoiceLine><cbc:LineExtensionAmount>1</cbc:LineExtensionAmount>"
               "<cbc:LineExtensionAmount>1</cbc:LineExtensionAmount></cac:InvoiceLine>"),
       FailureKind::MultipleValues{}, kRoot + step("cac", "InvoiceLine")},
      {"two unit codes", "cen:056:BR-KSA-F-06-C18",
       invoice("<cac:InvoiceLine><cbc:InvoicedQuantity unitCode=\"a\"/><cbc:InvoicedQuantity unitCode=\"b\"/>"
               "</cac:InvoiceLine>"),
       FailureKind::MultipleValues{}, kRoot + step("cac", "InvoiceLine")},
  };
  // The cases run one at a time, each under its name as a trace label.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // run_row evaluates only the row with this id, and failure_of takes the EvaluationFailure out
    // of that result for the three checks below.
    EvaluationFailure f = failure_of(run_row(c.id, c.text));
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.location, c.location);
    // The failure must name the row that raised it, so it can be traced back to its rule.
    EXPECT_EQ(f.rule, c.id);
  }
}

// The expected strings end in a newline followed by blanks, or in a single blank. The equality
// checks compare the whole message, so any trimming of the rule text would break them.
TEST(StructuralRules, MessagesKeepTheirTrailingWhiteSpace) {
  // Each of these rules fails on an invoice without seller and buyer names and addresses
  // too long; the finding carries the message byte for byte.
  const std::string name(1001, 'n');
  // 128 characters is one past the maximum of 127 stated in the Province/State messages, and the
  // 1001-character name is one past the Seller name maximum of 1000.
  const std::string subentity(128, 's');
  // The seller carries both a registration name and a subentity that are too long, and the buyer
  // only a subentity. Each of the three selected rows has exactly one value to flag.
  const std::string text = invoice(
      "<cac:AccountingSupplierParty><cac:Party><cac:PartyLegalEntity><cbc:RegistrationName>" + name +
      "</cbc:RegistrationName></cac:PartyLegalEntity><cac:PostalAddress><cbc:CountrySubentity>" + subentity +
      "</cbc:CountrySubentity></cac:PostalAddress></cac:Party></cac:AccountingSupplierParty>"
      "<cac:AccountingCustomerParty><cac:Party><cac:PostalAddress><cbc:CountrySubentity>" + subentity +
      "</cbc:CountrySubentity></cac:PostalAddress></cac:Party></cac:AccountingCustomerParty>");
  // The findings are indexed in the order of the ids given here, so the index of each expected
  // message follows this list.
  const std::vector<RuleFinding> findings = findings_of(
      rows_with_ids({"cen:038:BR-KSA-F-06-C10", "cen:039:BR-KSA-F-06-C8", "cen:041:BR-KSA-F-06-C27"}), text);
  // ASSERT stops the test when the count differs, so the indexing below never reads past the end
  // of the vector.
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0].message,
            "[BR-KSA-F-06-C10] - Field character limits for Seller name field (BT-27) have not been met. The minimum "
            "limit is 1 character and the maximum limit is 1000 characters.\n                        ");
  EXPECT_EQ(findings[1].message,
            "[BR-KSA-F-06-C8] - Field character limits for the Seller Address - Province/State field (BT-39) have "
            "not been met. The maximum limit is 127 characters.\n                     ");
  EXPECT_EQ(findings[2].message,
            "[BR-KSA-F-06-C27] - Field character limits for the Buyer Address - Province/State field (BT-54) have "
            "not been met. The maximum limit is 127 characters.\n                     ");

  // An empty invoice body has no seller postal address, so BR-08 fires once. Its message ends with
  // a single blank, which is also kept.
  const std::vector<RuleFinding> address = findings_of_row("cen:040:BR-08", invoice(""));
  ASSERT_EQ(address.size(), 1u);
  EXPECT_EQ(address[0].message, "[BR-08]-An Invoice shall contain the Seller postal address (BG-5) ");
}

// The writer's fixture documents are expected to meet every structural requirement. Any new
// structural row that flags them fails here.
TEST(StructuralRules, DocumentsOfTheLibrarysWriterGiveNoStructuralFinding) {
  // Two invoice kinds and one credit note, read from the writer subfolder of ZQ_FIXTURES_DIR.
  for (const char* file : {"standard_invoice.xml", "simplified_invoice.xml", "credit_note_all_rows.xml"}) {
    SCOPED_TRACE(file);
    const std::string text = read_file(std::string(ZQ_FIXTURES_DIR) + "/writer/" + file);
    // The comparison below only says something about rules when a document was actually read, so
    // an empty text stops the test at this point.
    ASSERT_FALSE(text.empty());
    // An empty Sites means no row whose check is structural gave a finding on this document.
    EXPECT_EQ(finding_sites(findings_of(structural_rows(), text)), Sites{});
  }
}

TEST(StructuralPredicates, TransactionCodesAndDigits) {
  struct CodeCase {
    std::string_view value;
    bool tax_invoice;  // "01" and five decimal digits
  };
  // "x0112345y" passes, so the code may sit inside other text. "010000" has only four digits after
  // "01" and fails. "01 0000" fails because a blank is not a digit. In "001000x" the "01" is
  // followed by "000x", which is not five digits. An empty value gives false.
  const CodeCase cases[] = {
      {"0100000", true}, {"x0112345y", true}, {"010000", false}, {"0101000", true},
      {"01\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5", true},  // Arabic-Indic digits
      {"0200000", false}, {"01 0000", false}, {"", false},    {"001000x", false},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Each "d" in the pattern takes any decimal digit after the prefix, including the Arabic-Indic
    // digits of the case marked as such.
    EXPECT_EQ(structural::holds_transaction_code(c.value, "01", "ddddd"), c.tax_invoice);
  }
  // Other characters in the pattern must match literally: for "0200010", the part after "02" is
  // "00010", which fits d,d,d,1,d. The next line fails because its fourth character is 0, not 1.
  EXPECT_TRUE(structural::holds_transaction_code("0200010", "02", "ddd1d"));
  EXPECT_FALSE(structural::holds_transaction_code("0200000", "02", "ddd1d"));

  // DIGITS matches a non-empty run of decimal digits, ASCII or Arabic-Indic. An empty string, a
  // letter and a trailing newline all fail, so no final line break is allowed.
  EXPECT_TRUE(digits::DIGITS.matches("0123456789"));
  EXPECT_TRUE(digits::DIGITS.matches("\xD9\xA1\xD9\xA2"));
  EXPECT_FALSE(digits::DIGITS.matches(""));
  EXPECT_FALSE(digits::DIGITS.matches("12a"));
  EXPECT_FALSE(digits::DIGITS.matches("12\n"));
  EXPECT_FALSE(digits::DIGITS.matches("\xC2\xB2"));  // superscript two is No, not Nd
}

}  // namespace
}  // namespace zerqana::rules
