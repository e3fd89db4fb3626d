// rules_dump: the library's business-rule verdicts in the format of the authority's rule
// oracle (tests/fixtures/conformance/README.md), for tools/conformance.sh.
//
//   rules_dump --evaluated-at 2025-01-01T00:00:00Z -     document paths on standard input
//
// Per document: "document PATH", then "finding ROW SEVERITY COUNT" sorted by row, or the
// "failure STAGE ROW MESSAGE" that stopped the run (the findings gathered before it stay).
// The header names every row whose family is not built ("# unbuilt ROW..."): such a row is
// never evaluated, and the comparator fails the comparison instead of letting it go unchecked.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "invoice/validation/business_rules/evaluation_limits.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/rule_run.h"
#include "invoice/validation/business_rules/rule_table.h"

namespace {

using namespace zerqana::rules;

std::string_view stage_word(Stage s) { return s == Stage::kCen ? "cen" : "ksa"; }

void dump(const std::string& path, EvaluationInstant at) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::cout << "document " << path << '\n';
  if (!in) {
    std::cout << "failure - - cannot read the file\n";
    return;
  }
  const std::string text = ss.str();
  RuleRunResult run = run_rules(RULES, text, at, EvaluationLimits::standard());
  const BusinessRuleReport& report = run ? *run : run.error()->report;
  std::map<std::string_view, std::pair<Severity, std::size_t>> rows;
  for (const StageReport& stage : report.stages) {
    for (const RuleFinding& f : stage.findings) {
      auto& row = rows.try_emplace(f.id, f.severity, 0).first->second;
      ++row.second;
    }
  }
  for (const auto& [id, row] : rows) {
    std::cout << "finding " << id << ' ' << (row.first == Severity::kError ? "error" : "warning") << ' '
              << row.second << '\n';
  }
  if (!run) {
    const EvaluationFailure& f = *run.error();
    std::cout << "failure " << (f.stage ? stage_word(*f.stage) : "-") << ' ' << f.rule.value_or("-") << ' '
              << f.kind.to_string() << '\n';
  }
}

// YYYY-MM-DDThh:mm:ss followed by Z or an offset ±hh:mm.
bool parse_instant(const std::string& s, EvaluationInstant& out) {
  int y, mo, d, h, mi, sec;
  char tail[8] = {};
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &y, &mo, &d, &h, &mi, &sec, tail) != 7) return false;
  int offset = 0;
  const std::string z(tail);
  if (z != "Z") {
    int oh, om;
    if (z.size() != 6 || (z[0] != '+' && z[0] != '-') || std::sscanf(z.c_str() + 1, "%2d:%2d", &oh, &om) != 2)
      return false;
    offset = (z[0] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  }
  using namespace std::chrono;
  const sys_days days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}};
  out = EvaluationInstant{days.time_since_epoch().count() * 86'400LL + h * 3600 + mi * 60 + sec - offset, 0,
                          offset};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  EvaluationInstant at{};
  bool have_instant = false;
  bool from_stdin = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--evaluated-at" && i + 1 < argc) {
      have_instant = parse_instant(argv[++i], at);
    } else if (arg == "-") {
      from_stdin = true;
    } else {
      std::cerr << "usage: rules_dump --evaluated-at RFC3339 -   (paths on standard input)\n";
      return 2;
    }
  }
  if (!have_instant || !from_stdin) {
    std::cerr << "usage: rules_dump --evaluated-at RFC3339 -   (paths on standard input)\n";
    return 2;
  }
  std::cout << "# zerqana rules_dump, verdict format 1\n# unbuilt";
  for (const RuleDefinition& row : RULES) {
    if (!family_of(row.check.tag).built()) std::cout << ' ' << row.id;
  }
  std::cout << '\n';
  std::string path;
  while (std::getline(std::cin, path)) {
    if (!path.empty()) dump(path, at);
  }
  return 0;
}
