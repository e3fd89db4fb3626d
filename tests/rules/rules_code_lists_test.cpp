// Family 10: type codes, currencies, countries, payment means and tax categories against
// their code lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "field_rules_test_support.h"
#include "invoice/validation/business_rules/code_lists.h"

namespace zerqana::rules::testing {
namespace {

// The code text goes in unchanged, so surrounding white space and an empty code reach the rule
// exactly as written.
std::string type_code(std::string_view code) {
  return invoice("<cbc:InvoiceTypeCode>" + std::string(code) + "</cbc:InvoiceTypeCode>");
}

// Each row names a rule, a document and the context paths of the expected findings relative to the
// root; the trailing true appears on every credit-note case. " 388\n" passes once normalised,
// while "3 88" fails because the inner space remains. "81" fails as an invoice type code, and the
// credit-note type code 381 fails while 532 passes.
TEST(CodeListRules, TypeCodes) {
  expect_cases({
      {"cen:098:BR-CL-01", type_code("388"), {}},
      {"cen:098:BR-CL-01", type_code(" 388\n"), {}},  // normalised
      {"cen:098:BR-CL-01", type_code("80"), {}},      // first and last of the list
      {"cen:098:BR-CL-01", type_code("935"), {}},
      {"cen:098:BR-CL-01", type_code("3 88"), {"cbc:InvoiceTypeCode"}},
      {"cen:098:BR-CL-01", type_code("38"), {"cbc:InvoiceTypeCode"}},
      {"cen:098:BR-CL-01", type_code(""), {"cbc:InvoiceTypeCode"}},
      {"cen:098:BR-CL-01", type_code("81"), {"cbc:InvoiceTypeCode"}},  // a credit note code
      {"cen:098:BR-CL-01", credit_note("<cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>"),
       {"cbc:CreditNoteTypeCode"}, true},
      {"cen:098:BR-CL-01", credit_note("<cbc:CreditNoteTypeCode>532</cbc:CreditNoteTypeCode>"), {}, true},
      // Every type code anywhere is a context, in document order.
      {"cen:098:BR-CL-01",
       invoice("<cbc:InvoiceTypeCode>1</cbc:InvoiceTypeCode><cac:X><cbc:CreditNoteTypeCode>388"
               "</cbc:CreditNoteTypeCode></cac:X>"),
       {"cbc:InvoiceTypeCode", "cac:X/cbc:CreditNoteTypeCode"}},
  });
}

TEST(CodeListRules, Currencies) {
  // The attribute text is appended raw, so an empty string leaves out currencyID altogether. The
  // amount itself is always 1.
  const auto amount = [](std::string_view name, std::string_view attribute) {
    return invoice("<cac:LegalMonetaryTotal><cbc:" + std::string(name) + std::string(attribute) + ">1</cbc:" +
                   std::string(name) + "></cac:LegalMonetaryTotal>");
  };
  // A missing or empty currencyID draws no finding, and " ZWL " passes after trimming. "sar"
  // fails, so the comparison is case-sensitive. RoundingAmount is outside the checked names even
  // with an unknown code.
  expect_cases({
      {"cen:099:BR-CL-03", amount("PayableAmount", ""), {}},
      {"cen:099:BR-CL-03", amount("PayableAmount", " currencyID=\"\""), {}},
      {"cen:099:BR-CL-03", amount("PayableAmount", " currencyID=\"SAR\""), {}},
      {"cen:099:BR-CL-03", amount("PayableAmount", " currencyID=\" ZWL \""), {}},
      {"cen:099:BR-CL-03", amount("PayableAmount", " currencyID=\"sar\""),
       {"cac:LegalMonetaryTotal/cbc:PayableAmount"}},
      {"cen:099:BR-CL-03", amount("PayableAmount", " currencyID=\"MRU\""),
       {"cac:LegalMonetaryTotal/cbc:PayableAmount"}},
      {"cen:099:BR-CL-03", amount("PayableRoundingAmount", " currencyID=\"XYZ\""),
       {"cac:LegalMonetaryTotal/cbc:PayableRoundingAmount"}},
      {"cen:099:BR-CL-03", amount("RoundingAmount", " currencyID=\"XYZ\""), {}},  // not checked
      {"cen:100:BR-CL-04", invoice("<cbc:DocumentCurrencyCode>SAR</cbc:DocumentCurrencyCode>"), {}},
      {"cen:100:BR-CL-04", invoice("<cbc:DocumentCurrencyCode>AED</cbc:DocumentCurrencyCode>"), {}},
      {"cen:100:BR-CL-04", invoice("<cbc:DocumentCurrencyCode>MRU</cbc:DocumentCurrencyCode>"),
       {"cbc:DocumentCurrencyCode"}},
      {"cen:101:BR-CL-05", invoice("<cbc:TaxCurrencyCode>S AR</cbc:TaxCurrencyCode>"),
       {"cbc:TaxCurrencyCode"}},
      {"cen:101:BR-CL-05", invoice("<cbc:TaxCurrencyCode>USD</cbc:TaxCurrencyCode>"), {}},
  });
  // Every amount name counts, in document order.
  std::string amounts;
  // One amount element per name, all with currencyID EURO. A count of 12 findings shows that every
  // name is checked and none is reported twice.
  for (std::string_view name : {"Amount", "TaxAmount", "BaseAmount", "PriceAmount", "TaxableAmount",
                                "PrepaidAmount", "PayableAmount", "ChargeTotalAmount", "TaxExclusiveAmount",
                                "TaxInclusiveAmount", "LineExtensionAmount", "AllowanceTotalAmount"}) {
    amounts += "<cbc:" + std::string(name) + " currencyID=\"EURO\">1</cbc:" + std::string(name) + ">";
  }
  EXPECT_EQ(findings_of_row("cen:099:BR-CL-03", invoice(amounts)).size(), 12u);
}

TEST(CodeListRules, CountriesPaymentMeansAndCategories) {
  // Both lambdas wrap one code in the element path the rule reads. country_path and means_path are
  // those same paths relative to the root.
  const auto country = [](std::string_view code) {
    return invoice("<cac:PostalAddress><cac:Country><cbc:IdentificationCode>" + std::string(code) +
                   "</cbc:IdentificationCode></cac:Country></cac:PostalAddress>");
  };
  const auto means = [](std::string_view code) {
    return invoice("<cac:PaymentMeans><cbc:PaymentMeansCode>" + std::string(code) +
                   "</cbc:PaymentMeansCode></cac:PaymentMeans>");
  };
  const std::string country_path = "cac:PostalAddress/cac:Country/cbc:IdentificationCode";
  const std::string means_path = "cac:PaymentMeans/cbc:PaymentMeansCode";
  // Lowercase "sa" fails where "SA" passes, so country codes are compared case-sensitively too.
  expect_cases({
      {"cen:102:BR-CL-14", country("SA"), {}},
      {"cen:102:BR-CL-14", country("1A"), {}},
      {"cen:102:BR-CL-14", country("XI"), {}},
      {"cen:102:BR-CL-14", country("ZW"), {}},
      {"cen:102:BR-CL-14", country("sa"), {country_path}},
      {"cen:102:BR-CL-14", country("UK"), {country_path}},
      {"cen:103:BR-CL-16", means("1"), {}},
      {"cen:103:BR-CL-16", means("69"), {}},
      {"cen:103:BR-CL-16", means("70"), {}},
      {"cen:103:BR-CL-16", means("ZZZ"), {}},
      {"cen:103:BR-CL-16", means("71"), {means_path}},
      {"cen:103:BR-CL-16", means("98"), {means_path}},
      {"cen:103:BR-CL-16", means("0"), {means_path}},
  });
  // Tax category IDs sit at six places: Q under an allowance, S and AA in the root subtotals, E in
  // an item's ClassifiedTaxCategory, VAT in a line subtotal, and Q under cac:X. Only three are
  // reported. The Q under cac:X stays silent although the same Q under the allowance is reported,
  // so only the listed parents make contexts.
  const std::string categories = invoice(
      "<cac:AllowanceCharge><cac:TaxCategory><cbc:ID>Q</cbc:ID></cac:TaxCategory></cac:AllowanceCharge>"
      "<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:ID>S</cbc:ID></cac:TaxCategory>"
      "</cac:TaxSubtotal><cac:TaxSubtotal><cac:TaxCategory><cbc:ID>AA</cbc:ID></cac:TaxCategory>"
      "</cac:TaxSubtotal></cac:TaxTotal>"
      "<cac:InvoiceLine><cac:Item><cac:ClassifiedTaxCategory><cbc:ID>E</cbc:ID>"
      "</cac:ClassifiedTaxCategory></cac:Item><cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory>"
      "<cbc:ID>VAT</cbc:ID></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal></cac:InvoiceLine>"
      "<cac:X><cac:TaxCategory><cbc:ID>Q</cbc:ID></cac:TaxCategory></cac:X>");
  // The second subtotal's path carries the index [2] because the root total holds two subtotals.
  // The line's single subtotal has no index.
  expect_cases({
      {"cen:104:BR-CL-18", categories,
       {"cac:AllowanceCharge/cac:TaxCategory/cbc:ID",
        "cac:TaxTotal/cac:TaxSubtotal[2]/cac:TaxCategory/cbc:ID",
        "cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID"}},
      // Credit notes have no context for this row.
      {"cen:104:BR-CL-18",
       credit_note("<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:ID>Q</cbc:ID></cac:TaxCategory>"
                   "</cac:TaxSubtotal></cac:TaxTotal>"),
       {}, true},
  });
}

// The codes of a list text, in order.
std::vector<std::string> codes_of(std::string_view text) {
  // Splits on single spaces only and skips the empty pieces that runs of spaces leave; min maps a
  // missing space to the text end. For "A  B": at 0, end 1 gives "A"; at 2, end 2 is skipped; at
  // 3, end 4 gives "B"; at 5 the loop stops. Tabs and newlines stay inside codes.
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The quoted texts of the xsl:if tests around each assertion of the authority's rule
// files, by rule code: a rule's code list is one of them.
std::map<std::string, std::vector<std::string>> quoted_texts_by_rule() {
  // The namespaces of the SVRL failed-assert elements and the XSLT if elements looked up below.
  constexpr std::string_view kSvrl = "http://purl.oclc.org/dsdl/svrl";
  constexpr std::string_view kXsl = "http://www.w3.org/1999/XSL/Transform";
  std::map<std::string, std::vector<std::string>> out;
  for (std::string_view file : {"CEN-EN16931-UBL.xsl", "20210819_ZATCA_E-invoice_Validation_Rules.xsl"}) {
    // Both files are read from the rules fixtures directory. An empty text is reported before the
    // parse is tried.
    const std::string text = read_file(std::string(ZQ_FIXTURES_DIR) + "/rules/" + std::string(file));
    EXPECT_FALSE(text.empty()) << file;
    RuleResult<XmlView> view = XmlView::parse(text, EvaluationLimits::standard());
    // A file that fails to parse is recorded and skipped, so the other file still contributes its
    // rules.
    if (!view) {
      ADD_FAILURE() << file << ": " << view.error().to_string();
      continue;
    }
    // Entries are keyed by the assertion's id attribute, and assertions sharing an id append to
    // one vector.
    for (ElementIndex assertion : view->all(kSvrl, "failed-assert")) {
      std::vector<std::string>& quoted = out[std::string(view->attribute(assertion, "id").value_or(""))];
      // Walks every ancestor up to the root, so xsl:if tests at any depth around the assertion
      // count, innermost first.
      for (std::optional<ElementIndex> e = view->element(assertion).parent; e; e = view->element(*e).parent) {
        if (!view->is(*e, kXsl, "if")) continue;
        const std::string_view test = view->attribute(*e, "test").value_or("");
        // Takes each single-quoted piece in turn. A close quote ends a piece, and the search for
        // the next open quote resumes after it, so "a='S' or b='Z'" yields S then Z. An unmatched
        // last quote ends the scan.
        for (std::size_t open = test.find('\''); open != std::string_view::npos;) {
          const std::size_t close = test.find('\'', open + 1);
          if (close == std::string_view::npos) break;
          quoted.emplace_back(test.substr(open + 1, close - open - 1));
          open = test.find('\'', close + 1);
        }
      }
    }
  }
  return out;
}

// Every code list of the library, code by code and in order, is the one the authority's
// rule files write in the tests of each rule that reads it.
TEST(CodeListRules, ListsAreTheAuthoritys) {
  const std::map<std::string, std::vector<std::string>> quoted = quoted_texts_by_rule();
  // Every rule whose test holds a list of three codes or more has its list in the table.
  const auto code_like = [](const std::string& code) {
    return std::all_of(code.begin(), code.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '/' ||
             c == '+' || c == '-';
    });
  };
  // Every rule text is padded with spaces on both sides. The search below for " id " therefore
  // matches whole ids only, never the start of a longer id.
  std::string tabled;
  for (const code_lists::RuleCodeList& list : code_lists::kRuleCodeLists) tabled += " " + std::string(list.rules) + " ";
  for (const auto& [rule, texts] : quoted) {
    for (const std::string& text : texts) {
      const std::vector<std::string> codes = codes_of(text);
      // A quoted text counts as a list only with at least three pieces, all code-like. Shorter
      // texts, such as single values, are skipped.
      if (codes.size() < 3 || !std::all_of(codes.begin(), codes.end(), code_like)) continue;
      EXPECT_NE(tabled.find(" " + rule + " "), std::string::npos) << rule << " tests a list the table lacks: " << text;
    }
  }
  // Each table list must be non-empty, must name at least one rule, and must equal the
  // best-matching quoted list of every rule it names.
  for (const code_lists::RuleCodeList& list : code_lists::kRuleCodeLists) {
    const std::vector<std::string> ours = codes_of(list.codes);
    ASSERT_FALSE(ours.empty()) << list.name;
    const std::vector<std::string> rules = codes_of(list.rules);
    ASSERT_FALSE(rules.empty()) << list.name;
    for (const std::string& rule : rules) {
      SCOPED_TRACE(std::string(list.name) + " of " + rule);
      const auto at = quoted.find(rule);
      ASSERT_NE(at, quoted.end()) << "no assertion " << rule << " in the authority's rule files";
      // The rule's quoted text that shares the most codes with ours: any other code of
      // either side is a difference.
      std::vector<std::string> theirs;
      // best starts at 0 and must be strictly exceeded, so the first text with the highest shared
      // count wins. A rule whose texts share no code with ours leaves theirs empty, which makes
      // every code of ours a difference.
      std::size_t best = 0;
      for (const std::string& text : at->second) {
        std::vector<std::string> codes = codes_of(text);
        // Counts the codes of their text that occur in ours; a code repeated in their text counts
        // each time.
        const std::size_t shared = static_cast<std::size_t>(std::count_if(
            codes.begin(), codes.end(), [&](const std::string& c) { return std::count(ours.begin(), ours.end(), c); }));
        // The comma expression records both the new count and the chosen codes in one statement.
        if (shared > best) best = shared, theirs = std::move(codes);
      }
      // Each difference gets a leading space per code, so the message shows exactly which codes
      // each side is missing.
      std::string only_ours, only_theirs;
      for (const std::string& c : ours) {
        if (std::find(theirs.begin(), theirs.end(), c) == theirs.end()) only_ours += " " + c;
      }
      for (const std::string& c : theirs) {
        if (std::find(ours.begin(), ours.end(), c) == ours.end()) only_theirs += " " + c;
      }
      EXPECT_EQ(only_ours, "") << "codes the authority's list lacks";
      EXPECT_EQ(only_theirs, "") << "codes of the authority's list that ours lacks";
      // Also checks code order and duplicates, which the two differences cannot show.
      EXPECT_EQ(ours, theirs);
    }
  }
}

// The rules' sequences of whole codes ("('CRN','MOM',...)" in a variable of the KSA rule
// file) are the library's scheme tables, code by code and in order, and there are no others.
TEST(CodeListRules, SequencesAreTheAuthoritys) {
  constexpr std::string_view kXsl = "http://www.w3.org/1999/XSL/Transform";
  const std::string text =
      read_file(std::string(ZQ_FIXTURES_DIR) + "/rules/20210819_ZATCA_E-invoice_Validation_Rules.xsl");
  RuleResult<XmlView> view = XmlView::parse(text, EvaluationLimits::standard());
  ASSERT_TRUE(view) << view.error().to_string();
  std::vector<std::vector<std::string>> theirs;
  // A variable counts as a sequence only when its select text starts with "('". Each quoted piece
  // in it becomes one code.
  for (ElementIndex variable : view->all(kXsl, "variable")) {
    const std::string_view select = view->attribute(variable, "select").value_or("");
    if (!select.starts_with("('")) continue;
    std::vector<std::string>& codes = theirs.emplace_back();
    for (std::size_t open = select.find('\''); open != std::string_view::npos;) {
      const std::size_t close = select.find('\'', open + 1);
      if (close == std::string_view::npos) break;
      codes.emplace_back(select.substr(open + 1, close - open - 1));
      open = select.find('\'', close + 1);
    }
  }
  // Copies a scheme table into strings so it can be compared with the parsed sequences.
  const auto as_codes = [](const auto& table) { return std::vector<std::string>(table.begin(), table.end()); };
  std::vector<std::vector<std::string>> ours = {as_codes(code_lists::kBuyerSchemes),
                                                as_codes(code_lists::kSellerSchemes)};
  // Sorting the outer vectors makes the order of variables in the file irrelevant, while the code
  // order inside each sequence still counts. Equality also requires exactly two sequences, one per
  // scheme table.
  std::sort(theirs.begin(), theirs.end());
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace zerqana::rules::testing
