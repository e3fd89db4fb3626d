// The report of zerqana_Xml_validate_zatca against its description in zerqana/xml.h, so that
// the two cannot drift apart. The header's "keys of KIND:" lines give the members of each kind
// of object in the order written ("a | b": exactly one of them), its "values of MEMBER:" lines
// the words a member takes. Reports of real documents, written through the C interface, must
// have exactly those members in that order in every object (in an error's details: the same
// members, sorted), and no other word; and the documents below between them show every kind,
// member alternative and word the header names, so that it names none the library never
// writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/xml_samples.h"
#include "zerqana/xml.h"

namespace {

using zerqana::xml::testing::read_file;
using zerqana::xml::testing::samples_dir;
// Keeps the members in the order of the text.
using Json = nlohmann::ordered_json;
using Words = std::vector<std::string>;

struct Documented {
  std::map<std::string, Words> keys;    // kind of object -> its members in order
  std::set<std::string> one_of;         // kinds written with one member of their list
  std::map<std::string, Words> values;  // member -> the words it takes
};

Documented read_documented() {
  std::ifstream in(ZQ_XML_HEADER);
  const std::regex marked(R"(^ \*   (keys|values) of (\w+): +(.*\S)\s*$)");
  Documented doc;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, marked)) continue;
    std::istringstream text(m[3].str());
    Words words;
    bool alternatives = false;
    for (std::string w; text >> w;) {
      if (w == "|") alternatives = true;
      else words.push_back(w);
    }
    if (m[1] == "keys") {
      doc.keys[m[2]] = words;
      if (alternatives) doc.one_of.insert(m[2]);
    } else {
      doc.values[m[2]] = words;
    }
  }
  return doc;
}

bool has(const Words& words, const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); }

// Walks reports and keeps what it met: "keys of KIND" -> members, "values of MEMBER" -> words.
class ShapeCheck {
 public:
  explicit ShapeCheck(const Documented& doc) : doc_(doc) {}

  void report(const Json& report, bool sorted, const std::string& where) {
    object(report, "report", sorted, where);
    Words stages;
    for (const Json& s : report.at("stages")) stages.push_back(s.at("stage"));
    EXPECT_EQ(stages, doc_.values.at("stage")) << where;
  }

  const std::map<std::string, std::set<std::string>>& met() const { return met_; }

 private:
  void object(const Json& j, const std::string& kind, bool sorted, const std::string& where) {
    const auto documented = doc_.keys.find(kind);
    if (documented == doc_.keys.end()) {
      ADD_FAILURE() << where << ": an object \"" << kind << "\" that zerqana/xml.h does not describe: " << j.dump();
      return;
    }
    Words members;
    for (const auto& [key, value] : j.items()) members.push_back(key);
    if (doc_.one_of.contains(kind)) {
      EXPECT_TRUE(members.size() == 1 && has(documented->second, members.front())) << where << ": " << j.dump();
    } else {
      Words expected = documented->second;
      if (sorted) std::sort(expected.begin(), expected.end());
      EXPECT_EQ(members, expected) << where << ": " << kind;
    }
    for (const auto& [key, value] : j.items()) {
      met_["keys of " + kind].insert(key);
      if (const auto words = doc_.values.find(key); words != doc_.values.end() && value.is_string()) {
        const std::string word = value.get<std::string>();
        EXPECT_TRUE(has(words->second, word)) << where << ": " << key << " " << word;
        met_["values of " + key].insert(word);
      }
      // A nested object's kind is its member's name; an array's elements are of the
      // singular ("findings" holds findings).
      if (value.is_object()) object(value, key, sorted, where);
      if (value.is_array()) {
        for (const Json& e : value) {
          if (e.is_object()) object(e, key.substr(0, key.size() - 1), sorted, where);
        }
      }
    }
  }

  const Documented& doc_;
  std::map<std::string, std::set<std::string>> met_;
};

std::string sample(const std::string& path) {
  const std::string text = read_file(samples_dir() / path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// Runs the validation; true with the report or false with the error's details in `out`.
bool validate(const std::string& doc, const std::string& options, Json& out) {
  zerqana_WriteBuffer* buffer = zerqana_write_buffer_create(1 << 16);
  const zerqana_OptionalText given = {options.data(), options.size(), true};
  const zerqana_Result r = zerqana_Xml_validate_zatca(nullptr, doc.data(), doc.size(), given, buffer);
  if (!r.is_ok) {
    buffer->len = 0;
    zerqana_BindingError_details_json(r.u.error, buffer);
    zerqana_BindingError_destroy(r.u.error);
  }
  out = Json::parse(std::string(zerqana_write_buffer_bytes(buffer), zerqana_write_buffer_len(buffer)));
  zerqana_write_buffer_destroy(buffer);
  return r.is_ok;
}

Words statuses(const Json& report) {
  Words out;
  for (const Json& s : report.at("stages")) out.push_back(s.at("status"));
  return out;
}

TEST(ReportShape, HeaderDescribesEachObjectAndEachWordOnce) {
  const Documented doc = read_documented();
  EXPECT_EQ(doc.keys.size(), 6u);
  for (const char* kind : {"report", "stage", "provenance", "finding", "location", "xml"}) {
    EXPECT_TRUE(doc.keys.contains(kind)) << kind;
  }
  EXPECT_EQ(doc.one_of, std::set<std::string>{"location"});
  EXPECT_EQ(doc.values.size(), 4u);
  for (const char* member : {"stage", "status", "severity", "layer"}) {
    EXPECT_TRUE(doc.values.contains(member)) << member;
  }
  for (const auto* lists : {&doc.keys, &doc.values}) {
    for (const auto& [name, words] : *lists) {
      EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size()) << name;
    }
  }
}

TEST(ReportShape, ReportsHaveExactlyTheDocumentedMembersAndWords) {
  const Documented doc = read_documented();
  ASSERT_TRUE(doc.keys.contains("report") && doc.values.contains("stage")) << "no marked lines in " << ZQ_XML_HEADER;
  const std::string pih = read_file(samples_dir() / "pih.txt");
  const std::string issue_day = R"({"evaluated_at":"2022-08-17T23:59:59Z","previous_invoice_hash":")" + pih + "\"}";
  const std::string late = R"({"evaluated_at":"2025-01-01T03:00:00+03:00","previous_invoice_hash":")" + pih + "\"}";
  const std::string no_hash = R"({"evaluated_at":"2025-01-01T03:00:00+03:00"})";
  const std::string simplified = sample("Simplified/Invoice/Simplified_Invoice.xml");
  const std::string standard = sample("Standard/Invoice/Standard_Invoice.xml");
  struct Case {
    const char* name;
    std::string doc;
    std::string options;
    Words statuses;  // xsd cen ksa signature qr previous_invoice_hash
  };
  const Words all_completed(6, "completed");
  const Case cases[] = {
      {"simplified sample, passed", simplified, issue_day, all_completed},
      {"error sample: rule findings at an x_path", sample("R3.3.3-error-samples/Simplified_Invoice_Error.xml"), late,
       all_completed},
      {"standard sample", standard, late,
       {"completed", "completed", "completed", "not_applicable", "not_applicable", "completed"}},
      {"no previous_invoice_hash", standard, no_hash,
       {"completed", "completed", "completed", "not_applicable", "not_applicable", "context_required"}},
      {"schema error at a line and column",
       replaced(standard, "<cbc:ProfileID>", "<cbc:Unexpected>x</cbc:Unexpected><cbc:ProfileID>"), late,
       {"completed", "not_run", "not_run", "not_run", "not_run", "not_run"}},
      {"signature broken", replaced(simplified, "<cbc:ID>SME00010</cbc:ID>", "<cbc:ID>SME00011</cbc:ID>"), issue_day,
       {"completed", "completed", "completed", "completed", "not_run", "completed"}},
      {"QR code broken", replaced(simplified, ">AW/YtNix", ">AW/YtNiy"), issue_day, all_completed},
  };
  ShapeCheck check(doc);
  for (const Case& c : cases) {
    Json report;
    ASSERT_TRUE(validate(c.doc, c.options, report)) << c.name << ": " << report.dump();
    check.report(report, false, c.name);
    EXPECT_EQ(statuses(report), c.statuses) << c.name;
  }

  // A rule that cannot read a 5,000-digit amount ends the run: the error's details carry the
  // report so far, its keys sorted.
  Json details;
  ASSERT_FALSE(validate(replaced(standard, ">4.60</cbc:PayableAmount>", ">" + std::string(5'000, '7') + "</cbc:PayableAmount>"),
                        late, details));
  check.report(details.at("report"), true, "error details");
  const std::size_t failed = details.at("stage") == "cen" ? 1 : 2;
  EXPECT_EQ(details.at("report").at("stages").at(failed).at("status"), "evaluation_failed") << details.dump();

  // Between them the documents show every member alternative and every word the header names.
  for (const auto& [kind, members] : doc.keys) {
    const auto met = check.met().find("keys of " + kind);
    ASSERT_NE(met, check.met().end()) << "no object \"" << kind << "\" met";
    EXPECT_EQ(met->second, std::set<std::string>(members.begin(), members.end())) << kind;
  }
  for (const auto& [member, words] : doc.values) {
    const auto met = check.met().find("values of " + member);
    ASSERT_NE(met, check.met().end()) << "no " << member << " met";
    EXPECT_EQ(met->second, std::set<std::string>(words.begin(), words.end())) << member;
  }
}

}  // namespace
