// The KSA currency checks (family 17) over small invoices: currency codes against ISO
// 4217, currencyID as a pattern of the document currency, the boolean form of charge
// indicators, non-negative amounts, and the document checks of the tax exchange rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/rules_cases.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Checks each KSA currency rule by building small invoices from XML fragments and comparing the
// resulting finding sites, or the kind of evaluation failure, with what is expected. The local
// helpers currency, payable and exchange build fragments, and invoice or credit_note wrap them.
// Each case gives a name, a document and its expected sites, and an empty site list means the rule
// passes. Failures such as a bad regex, boolean or number, or duplicate values, are read with
// failure_of over run_row instead. Every expected site starts with kRoot.
const std::string kRoot(kInvoiceRootPath);

// Wraps the code unchanged, so tests can put blanks, lower case or unknown codes straight into the
// document.
std::string currency(std::string_view code) {
  return "<cbc:DocumentCurrencyCode>" + std::string(code) + "</cbc:DocumentCurrencyCode>";
}

// id_attribute is pasted raw into the start tag, so callers pass it with its leading space, or an
// empty string to leave currencyID out. The amount defaults to 1.00 because only the attribute is
// under test.
std::string payable(std::string_view id_attribute, std::string_view amount = "1.00") {
  return "<cac:LegalMonetaryTotal><cbc:PayableRoundingAmount" + std::string(id_attribute) + ">" +
         std::string(amount) + "</cbc:PayableRoundingAmount></cac:LegalMonetaryTotal>";
}

TEST(KsaCurrency, IsoCodes) {
  const std::string id = "ksa:111:BR-KSA-CL-01";
  // A finding on an attribute is sited at the element path followed by /@currencyID.
  const std::string at = kRoot + step("cac", "LegalMonetaryTotal") + step("cbc", "PayableRoundingAmount") + "/@currencyID";
  // Surrounding blanks are accepted, but case and length are not: "sar", "SA" and "SAR USD" each
  // fail. An element with no currencyID gives no context, so no finding. DocumentCurrencyCode is
  // checked too, and is reported at its own element path.
  expect_cases(id, {
      {"SAR", invoice(payable(" currencyID=\"SAR\"")), {}},
      {"SAR between spaces", invoice(payable(" currencyID=\" SAR \"")), {}},
      {"sar", invoice(payable(" currencyID=\"sar\"")), {{id, at}}},
      {"SA", invoice(payable(" currencyID=\"SA\"")), {{id, at}}},
      {"XYZ", invoice(payable(" currencyID=\"XYZ\"")), {{id, at}}},
      {"two codes", invoice(payable(" currencyID=\"SAR USD\"")), {{id, at}}},
      {"no currencyID: no context", invoice(payable("")), {}},
      {"document currency SAR", invoice(currency("SAR")), {}},
      {"document currency at its own path", invoice(currency("XYZ")),
       {{id, kRoot + step("cbc", "DocumentCurrencyCode")}}},
  });
}

TEST(KsaCurrency, DocumentCurrencyPattern) {
  const std::string id = "ksa:112:BR-KSA-CL-02";
  // Findings for this rule sit on the element path, without /@currencyID.
  const std::string at = kRoot + step("cac", "LegalMonetaryTotal") + step("cbc", "PayableRoundingAmount");
  // A USD tax amount directly under the document TaxTotal, used to show that this amount lies
  // outside the rule's selection.
  const std::string doc_tax = "<cac:TaxTotal><cbc:TaxAmount currencyID=\"USD\">1</cbc:TaxAmount></cac:TaxTotal>";
  // currencyID acts as a pattern found within the document currency: "SA" is found inside "SAR",
  // and "S.R" matches any middle character. USD, an empty value and a missing attribute each give
  // a finding.
  expect_cases(id, {
      {"SAR", invoice(currency("SAR") + payable(" currencyID=\"SAR\"")), {}},
      {"SA found inside SAR", invoice(currency("SAR") + payable(" currencyID=\"SA\"")), {}},
      {"a pattern", invoice(currency("SAR") + payable(" currencyID=\"S.R\"")), {}},
      {"USD", invoice(currency("SAR") + payable(" currencyID=\"USD\"")), {{id, at}}},
      {"empty currencyID", invoice(currency("SAR") + payable(" currencyID=\"\"")), {{id, at}}},
      {"no currencyID", invoice(currency("SAR") + payable("")), {{id, at}}},
      {"the document tax total in tax currency is not selected", invoice(currency("SAR") + doc_tax), {}},
  });
  // An unbalanced "[" cannot be compiled, so evaluation fails with InvalidRegex located at the
  // amount element instead of producing a finding.
  const EvaluationFailure bad = failure_of(run_row(id, invoice(currency("SAR") + payable(" currencyID=\"[\""))));
  EXPECT_EQ(bad.kind, FailureKind(FailureKind::InvalidRegex{}));
  EXPECT_EQ(bad.location, std::optional<std::string>(at));
  // Two DocumentCurrencyCode elements give the rule two values to match against, so evaluation
  // stops with MultipleValues.
  EXPECT_EQ(failure_of(run_row(id, invoice(currency("SAR") + currency("SAR") + payable(" currencyID=\"SAR\"")))).kind,
            FailureKind(FailureKind::MultipleValues{}));
}

TEST(KsaCurrency, ChargeIndicatorForm) {
  const std::string id = "ksa:131:BR-KSA-F-02";
  // Builds an invoice whose only allowance or charge carries the given indicator text.
  const auto doc = [](std::string_view v) {
    return invoice("<cac:AllowanceCharge><cbc:ChargeIndicator>" + std::string(v) +
                   "</cbc:ChargeIndicator></cac:AllowanceCharge>");
  };
  // The lowercase words and the digits 0 and 1 pass. Surrounding whitespace, including a trailing
  // newline, is trimmed first.
  for (std::string_view ok : {"true", "false", "0", "1", " true\n"}) {
    SCOPED_TRACE(ok);
    EXPECT_EQ(finding_sites(findings_of_row(id, doc(ok))), Sites{});
  }
  // Capitalised words, other words and the empty string are not booleans, so evaluation fails with
  // InvalidBoolean rather than yielding a finding.
  for (std::string_view bad : {"True", "yes", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failure_of(run_row(id, doc(bad))).kind, FailureKind(FailureKind::InvalidBoolean{}));
  }
}

TEST(KsaCurrency, NonNegativeAmounts) {
  const std::string id = "ksa:132:BR-KSA-F-04";
  const auto doc = [](std::string_view v) {
    return invoice("<cac:LegalMonetaryTotal><cbc:PrepaidAmount>" + std::string(v) +
                   "</cbc:PrepaidAmount></cac:LegalMonetaryTotal>");
  };
  const Site f{id, kRoot + step("cac", "LegalMonetaryTotal") + step("cbc", "PrepaidAmount")};
  // Amounts are read as doubles. Empty text is skipped, and -0 and INF count as non-negative,
  // while -1, -INF and NaN each give a finding. A credit note with -1 is not checked at all.
  expect_cases(id, {
      {"empty", doc(""), {}},
      {"0.00", doc("0.00"), {}},
      {"-0", doc("-0"), {}},
      {"INF", doc("INF"), {}},
      {"-1", doc("-1"), {f}},
      {"-INF", doc("-INF"), {f}},
      {"NaN", doc("NaN"), {f}},
      {"a credit note is not checked", credit_note("<cac:LegalMonetaryTotal><cbc:PrepaidAmount>-1</cbc:PrepaidAmount>"
                                                   "</cac:LegalMonetaryTotal>"), {}},
  });
  // Text that is not a number fails with InvalidDouble, and blanks alone are treated the same way,
  // unlike the empty string above, which passes.
  for (std::string_view bad : {"abc", "   "}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failure_of(run_row(id, doc(bad))).kind, FailureKind(FailureKind::InvalidDouble{}));
  }
  // The taxable amount of a subtotal of category O is not selected; others are.
  const auto subtotal = [](std::string_view category) {
    // The category ID is trimmed, so " O " still counts as category O and its -5 taxable amount is
    // excluded, while the same amount under S is reported.
    return "<cac:TaxTotal><cac:TaxSubtotal><cbc:TaxableAmount>-5</cbc:TaxableAmount><cac:TaxCategory><cbc:ID>" +
           std::string(category) + "</cbc:ID></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>";
  };
  expect_cases(id, {
      {"category O", invoice(subtotal(" O ")), {}},
      {"category S", invoice(subtotal("S")),
       {{id, kRoot + step("cac", "TaxTotal") + step("cac", "TaxSubtotal") + step("cbc", "TaxableAmount")}}},
  });
}

// A source, target or rate of "-" leaves that element out entirely, while an empty string writes
// an empty element, so tests can tell a missing value from a blank one.
std::string exchange(std::string_view source, std::string_view target, std::string_view rate) {
  std::string out = "<cac:TaxExchangeRate>";
  if (source != "-") out += "<cbc:SourceCurrencyCode>" + std::string(source) + "</cbc:SourceCurrencyCode>";
  if (target != "-") out += "<cbc:TargetCurrencyCode>" + std::string(target) + "</cbc:TargetCurrencyCode>";
  if (rate != "-") out += "<cbc:CalculationRate>" + std::string(rate) + "</cbc:CalculationRate>";
  return out + "</cac:TaxExchangeRate>";
}

TEST(KsaCurrency, ExchangeRate) {
  const std::string tax_currency = "<cbc:TaxCurrencyCode>SAR</cbc:TaxCurrencyCode>";
  // Both currency codes are present, so each exchange-rate rule has all three contexts to report
  // against.
  const std::string three_contexts = currency("USD") + tax_currency;
  // A failing exchange-rate rule reports one site at each of these three elements, in this order.
  const auto at_three = [&](std::string_view id) {
    return Sites{{std::string(id), kRoot + step("cbc", "DocumentCurrencyCode")},
                 {std::string(id), kRoot + step("cbc", "TaxCurrencyCode")},
                 {std::string(id), kRoot + step("cac", "TaxExchangeRate")}};
  };
  // A missing rate, or three empty elements, give findings on an invoice. A credit note with an
  // empty TaxExchangeRate gives none.
  expect_cases("ksa:149:BR-KSA-87", {
      {"complete", invoice(three_contexts + exchange("USD", "SAR", "3.75")), {}},
      {"no rate: a finding at each context", invoice(three_contexts + exchange("USD", "SAR", "-")),
       at_three("ksa:149:BR-KSA-87")},
      {"all three empty", invoice(three_contexts + exchange("", "", "")), at_three("ksa:149:BR-KSA-87")},
      {"a credit note never fails", credit_note(three_contexts + exchange("-", "-", "-")), {}},
  });
  // The source must equal the document currency USD, so EUR fails. An empty source gives no
  // finding under this rule.
  expect_cases("ksa:150:BR-KSA-88", {
      {"USD", invoice(three_contexts + exchange("USD", "SAR", "3.75")), {}},
      {"EUR", invoice(three_contexts + exchange("EUR", "SAR", "3.75")), at_three("ksa:150:BR-KSA-88")},
      {"empty source", invoice(three_contexts + exchange("", "SAR", "3.75")), {}},
  });
  // The target must be SAR, so a target of USD fails.
  expect_cases("ksa:151:BR-KSA-89", {
      {"SAR", invoice(three_contexts + exchange("USD", "SAR", "3.75")), {}},
      {"USD", invoice(three_contexts + exchange("USD", "USD", "3.75")), at_three("ksa:151:BR-KSA-89")},
  });
  // The rate's text length is counted: 3.750000000001 has 14 characters and passes, and
  // 3.7500000000001 has 15 and fails.
  expect_cases("ksa:152:BR-KSA-90", {
      {"3.75", invoice(three_contexts + exchange("USD", "SAR", "3.75")), {}},
      {"14 characters", invoice(three_contexts + exchange("USD", "SAR", "3.750000000001")), {}},
      {"15 characters", invoice(three_contexts + exchange("USD", "SAR", "3.7500000000001")),
       at_three("ksa:152:BR-KSA-90")},
  });
  // A source of "[" makes BR-KSA-88 fail with InvalidRegex, so that comparison goes through a
  // regular expression.
  EXPECT_EQ(failure_of(run_row("ksa:150:BR-KSA-88", invoice(three_contexts + exchange("[", "SAR", "1")))).kind,
            FailureKind(FailureKind::InvalidRegex{}));
}

}  // namespace
}  // namespace zerqana::rules
