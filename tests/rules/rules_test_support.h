// Running rules in tests: one row, one family or any table of rows over a document text,
// with the findings back as (id, location) pairs or whole.
//
//   using namespace zerqana::rules::testing;
//   EXPECT_EQ(finding_sites(findings_of_row("cen:031:BR-02", invoice({"<cbc:ID/>"}))),
//             (Sites{{"cen:031:BR-02", kRootPath}}));
//   RuleRunResult r = run_family(tag::kVat, text);   // every row of family 14
//
// Every run uses a fixed evaluation instant (kTestInstant) unless one is given, and the
// standard limits. A row whose family is not built is reported as a test failure by the
// findings helpers (it would be skipped, and a test of it would pass vacuously).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"
#include "support/xml_samples.h"

namespace zerqana::rules {
// Failure output of gtest shows the failure text and where the run stopped.
inline void PrintTo(const EvaluationFailure& f, std::ostream* os) {
  *os << f.kind.to_string() << " at " << f.rule.value_or("-") << " " << f.location.value_or("-");
}
}  // namespace zerqana::rules

namespace zerqana::rules::testing {

// Files of the fixtures: the authority's samples and any other file, read whole.
using zerqana::xml::testing::read_file;
using zerqana::xml::testing::sample_files;

// 2024-05-02T12:00:00Z, default offset 0.
inline constexpr EvaluationInstant kTestInstant{1714651200, 0, 0};

// Root elements with every namespace prefix the rules use declared.
inline constexpr std::string_view kNamespaces =
    " xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\""
    " xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\""
    " xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\""
    " xmlns:sig=\"urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2\""
    " xmlns:sac=\"urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2\""
    " xmlns:sbc=\"urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2\"";

// The location path of an Invoice root and of a CreditNote root.
inline constexpr std::string_view kInvoiceRootPath =
    "/*[local-name()='Invoice' and "
    "namespace-uri()='urn:oasis:names:specification:ubl:schema:xsd:Invoice-2'][1]";
inline constexpr std::string_view kCreditNoteRootPath =
    "/*[local-name()='CreditNote' and "
    "namespace-uri()='urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2'][1]";

// A UBL Invoice (or CreditNote) document holding `body` between its root tags.
inline std::string invoice(std::string_view body) {
  std::string out = "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"";
  out.append(kNamespaces).append(">").append(body).append("</Invoice>");
  return out;
}
inline std::string credit_note(std::string_view body) {
  std::string out = "<CreditNote xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2\"";
  out.append(kNamespaces).append(">").append(body).append("</CreditNote>");
  return out;
}

// The step of a location path below its parent's: "/*[local-name()='ID' and
// namespace-uri()='...CommonBasicComponents-2'][n]" for prefix "cbc" (or "cac", "ext").
inline std::string step(std::string_view prefix, std::string_view local_name, int n = 1) {
  std::string uri = "urn:oasis:names:specification:ubl:schema:xsd:";
  if (prefix == "cac") uri += "CommonAggregateComponents-2";
  else if (prefix == "cbc") uri += "CommonBasicComponents-2";
  else if (prefix == "ext") uri += "CommonExtensionComponents-2";
  else ADD_FAILURE() << "unknown prefix " << prefix;
  return "/*[local-name()='" + std::string(local_name) + "' and namespace-uri()='" + uri + "'][" +
         std::to_string(n) + "]";
}

// The rows of RULES with this id (one), with these ids, or of this family tag, in table
// order (tags 21 to 29 are one family each here).
inline std::vector<RuleDefinition> row_with_id(std::string_view id) {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (row.id == id) out.push_back(row);
  }
  if (out.size() != 1) ADD_FAILURE() << "no rule with id " << id;
  return out;
}
inline std::vector<RuleDefinition> rows_with_ids(std::initializer_list<std::string_view> ids) {
  std::vector<RuleDefinition> out;
  for (std::string_view id : ids) {
    std::vector<RuleDefinition> one = row_with_id(id);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}
inline std::vector<RuleDefinition> rows_of_family(std::uint8_t family_tag) {
  std::vector<RuleDefinition> out;
  for (const RuleDefinition& row : RULES) {
    if (row.check.tag == family_tag) out.push_back(row);
  }
  return out;
}

inline RuleRunResult run_rows(std::span<const RuleDefinition> rows, std::string_view text,
                              EvaluationInstant at = kTestInstant,
                              const EvaluationLimits& limits = EvaluationLimits::standard()) {
  return run_rules(rows, text, at, limits);
}
inline RuleRunResult run_row(std::string_view id, std::string_view text, EvaluationInstant at = kTestInstant) {
  return run_rows(row_with_id(id), text, at);
}
inline RuleRunResult run_family(std::uint8_t family_tag, std::string_view text,
                                EvaluationInstant at = kTestInstant) {
  return run_rows(rows_of_family(family_tag), text, at);
}

// Every finding of both stages, in report order. A failed run is a test failure (and
// gives the findings recorded before it).
inline std::vector<RuleFinding> findings_of(std::span<const RuleDefinition> rows, std::string_view text,
                                            EvaluationInstant at = kTestInstant) {
  for (const RuleDefinition& row : rows) {
    if (!family_of(row.check.tag).built()) ADD_FAILURE() << row.id << ": its family is not built";
  }
  RuleRunResult result = run_rows(rows, text, at);
  const BusinessRuleReport* report = nullptr;
  if (result) {
    report = &*result;
  } else {
    ADD_FAILURE() << "run failed: " << ::testing::PrintToString(*result.error());
    report = &result.error()->report;
  }
  std::vector<RuleFinding> out;
  for (const StageReport& stage : report->stages) {
    out.insert(out.end(), stage.findings.begin(), stage.findings.end());
  }
  return out;
}
inline std::vector<RuleFinding> findings_of_row(std::string_view id, std::string_view text,
                                                EvaluationInstant at = kTestInstant) {
  return findings_of(row_with_id(id), text, at);
}
inline std::vector<RuleFinding> findings_of_family(std::uint8_t family_tag, std::string_view text,
                                                   EvaluationInstant at = kTestInstant) {
  return findings_of(rows_of_family(family_tag), text, at);
}

// Findings reduced to (rule id, location), the part most tests compare.
using Site = std::pair<std::string, std::string>;
using Sites = std::vector<Site>;
inline Sites finding_sites(const std::vector<RuleFinding>& findings) {
  Sites out;
  for (const RuleFinding& f : findings) out.emplace_back(std::string(f.id), f.location);
  return out;
}

// The failure of a run that must fail (a test failure when it succeeds).
inline EvaluationFailure failure_of(RuleRunResult result) {
  if (result) {
    ADD_FAILURE() << "run succeeded where it must fail";
    return EvaluationFailure{FailureKind::InvalidXml{"(run succeeded)"}, std::move(*result), {}, {}, {}};
  }
  return std::move(*result.error());
}

}  // namespace zerqana::rules::testing
