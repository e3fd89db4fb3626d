// The KSA exemption checks (family 16): category codes, reason codes and texts, the
// standard rates and attachment MIME codes, over small invoices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules_case_table.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Every expected finding path in this file starts from this root, followed by step(...) segments
// for each element below it.
const std::string kRoot(kInvoiceRootPath);

// A VAT category element of that name with the given inner content.
std::string category(std::string_view name, std::string_view inner) {
  // Opens the element, then appends the inner content and a VAT TaxScheme before the closing tag.
  // For example, category("TaxCategory", "<cbc:ID>S</cbc:ID>") gives the ID followed by the VAT
  // scheme, all inside one cac:TaxCategory. A later test shows that a category without this scheme
  // draws no finding from the family.
  std::string out = "<cac:" + std::string(name) + ">";
  out.append(inner).append("<cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:").append(name).append(">");
  return out;
}
// Each call makes its own cac:TaxTotal holding one subtotal, so concatenating two calls yields two
// TaxTotal siblings rather than two subtotals in one total.
std::string subtotal(std::string_view inner) {
  return "<cac:TaxTotal><cac:TaxSubtotal>" + category("TaxCategory", inner) + "</cac:TaxSubtotal></cac:TaxTotal>";
}
// Wraps raw content in an invoice line; callers pass a subtotal to place a category at line level.
std::string line(std::string_view inner) { return "<cac:InvoiceLine>" + std::string(inner) + "</cac:InvoiceLine>"; }

// Path of the category made by a single subtotal() at document level, with no index on TaxTotal.
// subtotal_path adds index n for documents that hold several TaxTotal elements.
const std::string kSubtotalPath = kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal") + step("cac", "TaxCategory");
std::string subtotal_path(int n) {
  return kRoot + step("cac", "TaxTotal", n) + step("cac", "TaxSubtotal") + step("cac", "TaxCategory");
}

// The cases expect a substring test against the code list, not a token match. The empty value, "
// S" and "S Z" pass as pieces of the list text, while "SZ", lower-case "s" and "X" each give one
// finding at the category's cbc:ID.
TEST(RulesKsaExemptions, CategoryCodeIsASubstringOfTheList) {
  struct Case { std::string id; bool passes; };
  const std::vector<Case> cases = {{"S", true}, {"Z", true}, {"E", true}, {"O", true}, {"", true},
                                   {" S", true}, {"S Z", true}, {"X", false}, {"s", false}, {"SZ", false}};
  for (const Case& c : cases) {
    // Labels each failing expectation with the code under test, so a failure inside the loop names
    // its case.
    SCOPED_TRACE(c.id);
    // finding_sites reduces the row's findings to (rule, path) pairs, so whole lists can be
    // compared with one EXPECT_EQ.
    const Sites sites = finding_sites(findings_of_row("ksa:061:BR-KSA-18", invoice(subtotal("<cbc:ID>" + c.id + "</cbc:ID>"))));
    if (c.passes) EXPECT_TRUE(sites.empty());
    else EXPECT_EQ(sites, (Sites{{"ksa:061:BR-KSA-18", kSubtotalPath + step("cbc", "ID")}}));
  }
  // Categories below the root only, and none under a credit note root.
  EXPECT_TRUE(findings_of_row("ksa:061:BR-KSA-18", invoice("<cbc:Note>" + subtotal("<cbc:ID>X</cbc:ID>") + "</cbc:Note>")).empty());
  // The same invalid code under a credit note root yields nothing from this row.
  EXPECT_TRUE(findings_of_row("ksa:061:BR-KSA-18", credit_note(subtotal("<cbc:ID>X</cbc:ID>"))).empty());
  // Every kind of category: the allowance's, the line's subtotal and the item's.
  const std::string doc = invoice(
      "<cac:AllowanceCharge>" + category("TaxCategory", "<cbc:ID>X</cbc:ID>") + "</cac:AllowanceCharge>" +
      line(subtotal("<cbc:ID>Y</cbc:ID>") + "<cac:Item>" + category("ClassifiedTaxCategory", "<cbc:ID>W</cbc:ID>") + "</cac:Item>"));
  // One finding per invalid code: X on the allowance category, Y on the line subtotal and W on the
  // item's ClassifiedTaxCategory. All three element kinds are therefore contexts of the row.
  EXPECT_EQ(findings_of_row("ksa:061:BR-KSA-18", doc).size(), 3u);
}

// The passes column expects surrounding blanks to be trimmed (" image/png "), matching to be
// case-sensitive ("TEXT/CSV" fails) and only a single value to be accepted. It also expects a
// finding when the attribute is empty or absent.
TEST(RulesKsaExemptions, MimeCodes) {
  struct Case { std::string attribute; bool passes; };
  const std::vector<Case> cases = {
      {" mimeCode=\"text/csv\"", true},
      {" mimeCode=\"application/pdf\"", true},
      {" mimeCode=\" image/png \"", true},
      {" mimeCode=\"application/vnd.oasis.opendocument.spreadsheet\"", true},
      {" mimeCode=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\"", true},
      {" mimeCode=\"text/html\"", false},
      {" mimeCode=\"TEXT/CSV\"", false},
      {" mimeCode=\"text/csv text/plain\"", false},
      {" mimeCode=\"\"", false},
      {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    // The attribute text is spliced in right after the element name, so the empty case yields an
    // element without mimeCode. The "AA==" payload is the same in every case.
    const std::string doc = invoice(
        "<cac:AdditionalDocumentReference><cac:Attachment><cbc:EmbeddedDocumentBinaryObject" + c.attribute +
        ">AA==</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>");
    // Failing cases expect one finding at the binary object element itself, not at its attribute.
    const Sites sites = finding_sites(findings_of_row("ksa:113:BR-KSA-CL-03", doc));
    if (c.passes) EXPECT_TRUE(sites.empty());
    else EXPECT_EQ(sites, (Sites{{"ksa:113:BR-KSA-CL-03", kRoot + step("cac", "AdditionalDocumentReference") +
                                                             step("cac", "Attachment") +
                                                             step("cbc", "EmbeddedDocumentBinaryObject")}}));
  }
}

TEST(RulesKsaExemptions, ReasonCodesAndTexts) {
  // Each case names its own row, so one loop covers several rules over the same document shape,
  // invoice(subtotal(inner)).
  struct Case { std::string rule; std::string inner; bool passes; };
  // For BR-KSA-CL-04 the code must suit the category ID: VATEX-SA-29 passes with E but fails with
  // O. Blanks around a code are trimmed, two codes fail, and a missing or blank code passes.
  // BR-KSA-83 wants a non-blank reason text beside a code. The F-06-C16 cases show the length
  // limit is not in bytes: 1000 repetitions of a two-byte sequence pass while 1001 single bytes
  // fail.
  const std::vector<Case> cases = {
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-29</cbc:TaxExemptionReasonCode>", true},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-32</cbc:TaxExemptionReasonCode>", false},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-ROYALDECREE</cbc:TaxExemptionReasonCode>", true},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-32(bis)</cbc:TaxExemptionReasonCode>", true},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>O</cbc:ID><cbc:TaxExemptionReasonCode> VATEX-SA-OOS </cbc:TaxExemptionReasonCode>", true},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>O</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-29</cbc:TaxExemptionReasonCode>", false},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-29 VATEX-SA-30</cbc:TaxExemptionReasonCode>", false},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>E</cbc:ID>", true},
      {"ksa:115:BR-KSA-CL-04", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>   </cbc:TaxExemptionReasonCode>", true},
      {"ksa:114:BR-KSA-83", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-29</cbc:TaxExemptionReasonCode>", false},
      {"ksa:114:BR-KSA-83", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-29</cbc:TaxExemptionReasonCode><cbc:TaxExemptionReason> </cbc:TaxExemptionReason>", false},
      {"ksa:114:BR-KSA-83", "<cbc:ID>E</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-29</cbc:TaxExemptionReasonCode><cbc:TaxExemptionReason>r</cbc:TaxExemptionReason>", true},
      {"ksa:114:BR-KSA-83", "<cbc:ID>E</cbc:ID>", true},
      {"ksa:116:BR-KSA-24", "<cbc:ID>O</cbc:ID>", false},
      {"ksa:116:BR-KSA-24", "<cbc:ID>E</cbc:ID>", true},
      {"ksa:116:BR-KSA-24", "<cbc:ID> O </cbc:ID><cbc:TaxExemptionReasonCode>x</cbc:TaxExemptionReasonCode>", true},
      {"ksa:117:BR-KSA-23", "<cbc:ID>E</cbc:ID>", false},
      {"ksa:117:BR-KSA-23", "<cbc:ID>Z</cbc:ID>", true},
      {"ksa:118:BR-KSA-69", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode/>", false},
      {"ksa:118:BR-KSA-69", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-32</cbc:TaxExemptionReasonCode>", true},
      {"ksa:062:BR-KSA-F-06-C16", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReason></cbc:TaxExemptionReason>", false},
      {"ksa:062:BR-KSA-F-06-C16", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReason>" + repeat("\xd8\xa7", 1000) + "</cbc:TaxExemptionReason>", true},
      {"ksa:062:BR-KSA-F-06-C16", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReason>" + repeat("a", 1001) + "</cbc:TaxExemptionReason>", false},
      {"ksa:062:BR-KSA-F-06-C16", "<cbc:ID>S</cbc:ID><cbc:TaxExemptionReason></cbc:TaxExemptionReason>", true},
  };
  for (const Case& c : cases) {
    // Only the first 120 characters of the inner content go into the trace, which keeps the long
    // texts of the length cases out of it.
    SCOPED_TRACE(c.rule + " " + c.inner.substr(0, 120));
    // Every failing case expects a single finding at the subtotal's category, whatever the rule.
    const Sites sites = finding_sites(findings_of_row(c.rule, invoice(subtotal(c.inner))));
    if (c.passes) EXPECT_TRUE(sites.empty());
    else EXPECT_EQ(sites, (Sites{{c.rule, kSubtotalPath}}));
  }
}

// Two cbc:ID elements in one category are not reported as a finding. Instead the run stops, and
// run_row carries a MultipleValues failure, which failure_of extracts.
TEST(RulesKsaExemptions, TwoCategoryIdsEndTheRunWithMultipleValues) {
  const EvaluationFailure f = failure_of(run_row(
      "ksa:116:BR-KSA-24", invoice(subtotal("<cbc:ID>O</cbc:ID><cbc:ID>O</cbc:ID>"))));
  EXPECT_TRUE(f.kind.is<FailureKind::MultipleValues>());
}

// A standard-rate category in the document, so the rate and prepayment rows have contexts.
const std::string kStandard = subtotal("<cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent>");

// NaN and INF give findings rather than failures. Also, 15.7 passes while 14.99 and 5.5 fail, so
// the check is not plain equality with 15 or 5.
TEST(RulesKsaExemptions, StandardRates) {
  struct Case { std::string percent; bool passes; };
  const std::vector<Case> cases = {{"15", true},  {"15.7", true}, {"5", true},   {"5.00", true},
                                   {"NaN", false}, {"INF", false}, {"5.5", false}, {"14.99", false},
                                   {"16", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    // The subtotal's own category is the standard-rate one: one context.
    const Sites sites = finding_sites(findings_of_row(
        "ksa:120:BR-KSA-84", invoice(subtotal("<cbc:ID>S</cbc:ID><cbc:Percent>" + c.percent + "</cbc:Percent>"))));
    if (c.passes) EXPECT_TRUE(sites.empty());
    else EXPECT_EQ(sites, (Sites{{"ksa:120:BR-KSA-84", kSubtotalPath}}));
  }
  // A percent that does not parse as a number, here "15%", ends the run with InvalidDouble instead
  // of producing a finding.
  const EvaluationFailure f = failure_of(run_row(
      "ksa:120:BR-KSA-84", invoice(subtotal("<cbc:ID>S</cbc:ID><cbc:Percent>15%</cbc:Percent>"))));
  EXPECT_TRUE(f.kind.is<FailureKind::InvalidDouble>());
}

TEST(RulesKsaExemptions, TwoStandardRateCategoriesDoubleEveryFinding) {
  // Only the first subtotal's percent, 16, is out of range, yet both expected findings sit at
  // subtotal_path(1). The one bad category is reported once per standard-rate category in the
  // document, twice here.
  const std::string doc = invoice(subtotal("<cbc:ID>S</cbc:ID><cbc:Percent>16</cbc:Percent>") +
                                  subtotal("<cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent>"));
  EXPECT_EQ(finding_sites(findings_of_row("ksa:120:BR-KSA-84", doc)),
            (Sites{{"ksa:120:BR-KSA-84", subtotal_path(1)}, {"ksa:120:BR-KSA-84", subtotal_path(1)}}));
  // Outside the VAT scheme a category is no standard-rate one.
  const std::string no_vat = invoice("<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:ID>S</cbc:ID>"
                                     "<cbc:Percent>16</cbc:Percent></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>");
  // This document is built by hand without a TaxScheme, since category() and subtotal() always add
  // one. The whole family then returns nothing although the percent is 16.
  EXPECT_TRUE(findings_of_family(tag::kKsaExemptions, no_vat).empty());
}

TEST(RulesKsaExemptions, NoStandardRateCategoryNoRateOrPrepaymentContexts) {
  // A zero-rated category at percent 16 under an invoice line, with no reason code.
  const std::string prepayment = line(subtotal("<cbc:ID>Z</cbc:ID><cbc:Percent>16</cbc:Percent>"));
  // Zero-rated prepayment lines without a reason code: findings only with some S category.
  EXPECT_TRUE(findings_of_row("ksa:123:BR-KSA-93", invoice(prepayment)).empty());
  const std::string line_path = kRoot + step("cac", "InvoiceLine") + step("cac", "TaxTotal") +
                                step("cac", "TaxSubtotal") + step("cac", "TaxCategory");
  // Adding one standard-rate category at document level gives exactly one finding, at the line's
  // category path.
  EXPECT_EQ(finding_sites(findings_of_row("ksa:123:BR-KSA-93", invoice(kStandard + prepayment))),
            (Sites{{"ksa:123:BR-KSA-93", line_path}}));
  // A charge's standard-rate category counts too; an invalid indicator ends the run.
  const std::string charge = "<cac:AllowanceCharge><cbc:ChargeIndicator>true</cbc:ChargeIndicator>" +
                             category("TaxCategory", "<cbc:ID>S</cbc:ID><cbc:Percent>15</cbc:Percent>") +
                             "</cac:AllowanceCharge>";
  // A charge (indicator true) whose category is S at 15 acts like the document-level subtotal and
  // gives one finding.
  EXPECT_EQ(findings_of_row("ksa:123:BR-KSA-93", invoice(charge + prepayment)).size(), 1u);
  std::string bad = charge;
  // find("true") hits the ChargeIndicator text, its first occurrence in charge. The 4 is the
  // length of "true", so the indicator becomes "yes".
  bad.replace(bad.find("true"), 4, "yes");
  // An indicator that does not read as a boolean ends the run with InvalidBoolean; it is not
  // treated as false.
  EXPECT_TRUE(failure_of(run_row("ksa:123:BR-KSA-93", invoice(bad + prepayment))).kind.is<FailureKind::InvalidBoolean>());
}

TEST(RulesKsaExemptions, PrepaymentReasonCodeLists) {
  // A zero-rated line category carrying the royal decree reason code, paired with kStandard so
  // that BR-KSA-CL-07 has a context.
  const std::string royal = line(subtotal("<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-ROYALDECREE</cbc:TaxExemptionReasonCode>"));
  // The document-level list holds the royal decree code, the prepayment list does not.
  EXPECT_TRUE(findings_of_row("ksa:115:BR-KSA-CL-04", invoice(subtotal("<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-ROYALDECREE</cbc:TaxExemptionReasonCode>"))).empty());
  // kStandard is needed here because, as the earlier test shows, prepayment rows have no contexts
  // without a standard-rate category.
  EXPECT_EQ(findings_of_row("ksa:127:BR-KSA-CL-07", invoice(kStandard + royal)).size(), 1u);
  const std::string dutyfree = line(subtotal("<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-DUTYFREE</cbc:TaxExemptionReasonCode>"));
  // VATEX-SA-DUTYFREE is accepted on a prepayment line.
  EXPECT_TRUE(findings_of_row("ksa:127:BR-KSA-CL-07", invoice(kStandard + dutyfree)).empty());
}

// The standard-rate selections stand for their targets once per standard-rate category:
// each repetition reports the same findings again, and many categories on both sides cost
// no more than one pass over the targets (2,000 x 2,000 stand for four million contexts).
TEST(RulesKsaExemptions, RepeatedContextsAreReportedOncePerStandardCategory) {
  const std::string prepayment = line(subtotal("<cbc:ID>Z</cbc:ID><cbc:Percent>16</cbc:Percent>"));
  const std::string line_path = kRoot + step("cac", "InvoiceLine") + step("cac", "TaxTotal") +
                                step("cac", "TaxSubtotal") + step("cac", "TaxCategory");
  // Three copies of kStandard give three identical findings at the line's category, one per
  // standard-rate category.
  EXPECT_EQ(finding_sites(findings_of_row("ksa:123:BR-KSA-93", invoice(repeat(kStandard, 3) + prepayment))),
            (Sites{{"ksa:123:BR-KSA-93", line_path}, {"ksa:123:BR-KSA-93", line_path},
                   {"ksa:123:BR-KSA-93", line_path}}));

  // Each line category is Z with reason code VATEX-SA-32. Since these large documents are expected
  // to give no findings, only the cost of the run is under test.
  const std::string s = category(
      "TaxCategory", "<cbc:ID>Z</cbc:ID><cbc:TaxExemptionReasonCode>VATEX-SA-32</cbc:TaxExemptionReasonCode>");
  // Builds `standard` document-level S subtotals, then one line whose single TaxSubtotal holds
  // line_categories copies of s.
  auto doc = [&](std::size_t standard, std::size_t line_categories) {
    return invoice(repeat(subtotal("<cbc:ID>S</cbc:ID>"), standard) +
                   "<cac:InvoiceLine><cac:TaxTotal><cac:TaxSubtotal>" + repeat(s, line_categories) +
                   "</cac:TaxSubtotal></cac:TaxTotal></cac:InvoiceLine>");
  };
  // Products of the pairs: 10 x 10,000 = 100,000, 11 x 9,091 = 100,001, and 2,000 x 2,000 =
  // 4,000,000 pairings of standard category with line category.
  for (const auto& [standard, lines] : {std::pair{10, 10'000}, std::pair{11, 9'091}, std::pair{2'000, 2'000}}) {
    RuleRunResult ok = run_row("ksa:123:BR-KSA-93", doc(standard, lines));
    // ASSERT stops this iteration and prints the failure kind if the run failed, before stages[1]
    // is read.
    ASSERT_TRUE(ok) << ok.error()->kind.to_string();
    // stages[1] is indexed directly, so a successful run must have at least two stages; that
    // stage's findings are expected to be empty.
    EXPECT_TRUE(ok->stages[1].findings.empty());
  }
}

}  // namespace
}  // namespace zerqana::rules
