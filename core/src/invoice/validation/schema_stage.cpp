// The schema stage's two entry points and the mapping of what the validator and the
// decimal guard found into diagnostics and findings.
//
// The bounded loader's gate is applied lazily: a plain text goes to the validator first,
// and the loader reads it only when the run noted something the loader may refuse. The
// result is the one the defined order (load, then validate) gives; it costs one parse
// instead of two for the documents the library meets every day.
#include "invoice/validation/schema_stage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "invoice/validation/schema_adapter.h"
#include "invoice/xml/lexical.h"

namespace zerqana::validation {
namespace {

constexpr xml::XmlLimits kLimits = xml::XmlLimits::standard();
constexpr RunBounds kBounds{kLimits.max_elements, std::min<std::uint64_t>(kLimits.max_depth, xml::kMaxDepth),
                            kLimits.max_dom_nodes};

Result<xml::Document, xml::XmlError> load(std::string_view text) {
  return xml::lexical::document_with_limits(text, kLimits);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Reads `Eq` and a quoted value from `at`; the value when it is well formed.
std::optional<std::string_view> pseudo_value(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_space(text[at])) ++at;
  if (at >= text.size() || text[at] != '=') return std::nullopt;
  ++at;
  while (at < text.size() && is_space(text[at])) ++at;
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::nullopt;
  const char quote = text[at++];
  const std::size_t end = text.find(quote, at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(at, end - at);
  at = end + 1;
  return value;
}

// Reads one pseudo-attribute ` name="value"` at `at` if it is there.
std::optional<std::string_view> pseudo_attribute(std::string_view text, std::size_t& at, std::string_view name) {
  std::size_t i = at;
  if (i >= text.size() || !is_space(text[i])) return std::nullopt;
  while (i < text.size() && is_space(text[i])) ++i;
  if (text.substr(i, name.size()) != name) return std::nullopt;
  i += name.size();
  std::optional<std::string_view> value = pseudo_value(text, i);
  if (value) at = i;
  return value;
}

bool is_utf8_name(std::string_view value) {
  if (value.size() != 5) return false;
  for (std::size_t i = 0; i < 5; ++i) {
    char c = value[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "UTF-8"[i]) return false;
  }
  return true;
}

// An XML declaration of the plainest kind (version 1.0, UTF-8 if an encoding is named,
// standalone yes or no), which the bounded loader accepts; `at` moves past it.
bool plain_declaration(std::string_view text, std::size_t& at) {
  std::size_t i = at + 5;  // "<?xml"
  std::optional<std::string_view> version = pseudo_attribute(text, i, "version");
  if (version != "1.0") return false;
  if (std::optional<std::string_view> encoding = pseudo_attribute(text, i, "encoding")) {
    if (!is_utf8_name(*encoding)) return false;
  }
  if (std::optional<std::string_view> standalone = pseudo_attribute(text, i, "standalone")) {
    if (*standalone != "yes" && *standalone != "no") return false;
  }
  while (i < text.size() && is_space(text[i])) ++i;
  if (text.substr(i, 2) != "?>") return false;
  at = i + 2;
  return true;
}

// Whether the validator may read the text before the bounded loader does. That is so for
// a text within the byte bound whose prolog holds nothing but an optional UTF-8 byte order
// mark, a plain XML declaration, white space and comments, and which ends in ">" or white
// space: a document type declaration or a processing instruction before the document
// element, another encoding, or a truncated character at the end are left to the loader
// to judge first, so that the validator never reads a DTD or guesses an encoding.
// Whatever else the loader refuses, the validator reports too or the run notes it
// (RunNotes::loader_may_refuse), and the loader is asked then.
bool plain_text(std::string_view text) {
  if (text.empty() || text.size() > kLimits.max_bytes) return false;
  if (!is_space(text.back()) && text.back() != '>') return false;
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (text.substr(at, 5) == "<?xml" && !plain_declaration(text, at)) return false;
  for (;;) {
    while (at < text.size() && is_space(text[at])) ++at;
    if (text.substr(at, 4) != "<!--") break;
    std::size_t end = text.find("-->", at + 4);
    if (end == std::string_view::npos) return false;
    at = end + 3;
  }
  if (at + 1 >= text.size() || text[at] != '<') return false;
  const char first = text[at + 1];
  return is_letter(first) || first == '_' || static_cast<unsigned char>(first) >= 0x80;
}

// Whether no element of a plain text can have more than kMaxNamespacesInScope namespace
// declarations in force: each declaration is an attribute named "xmlns" or "xmlns:...",
// and a plain text has no document type declaration whose entities could add one, so a
// text naming "xmlns" no more often than that is safe without loading it.
bool few_declarations(std::string_view text) {
  std::size_t seen = 0;
  for (std::size_t at = text.find("xmlns"); at != std::string_view::npos; at = text.find("xmlns", at + 5)) {
    if (++seen > kMaxNamespacesInScope) return false;
  }
  return true;
}

// Whether no start tag of a plain text holds more than kMaxAttributesOnElement attributes.
// Each attribute has its "=" outside quotes inside its tag: a text with no more "=" than
// that in all is safe at once; otherwise each tag's are counted, skipping quoted values,
// comments, CDATA sections and processing instructions. Text the loader would refuse
// may be counted high, never low.
bool few_attributes(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  std::size_t signs = 0;
  for (std::size_t at = text.find('='); at != npos && signs <= kMaxAttributesOnElement; at = text.find('=', at + 1)) {
    ++signs;
  }
  if (signs <= kMaxAttributesOnElement) return true;
  auto skip_past = [&](std::size_t from, std::string_view end) {
    const std::size_t found = text.find(end, from);
    return found == npos ? npos : found + end.size();
  };
  for (std::size_t at = text.find('<'); at != npos; at = at == npos ? npos : text.find('<', at)) {
    const std::string_view markup = text.substr(at);
    if (markup.starts_with("<!--")) {
      at = skip_past(at + 4, "-->");
    } else if (markup.starts_with("<![CDATA[")) {
      at = skip_past(at + 9, "]]>");
    } else if (markup.starts_with("<?")) {
      at = skip_past(at + 2, "?>");
    } else {
      std::size_t count = 0;
      for (++at; at < text.size() && text[at] != '>'; ++at) {
        const char c = text[at];
        if (c == '=' && ++count > kMaxAttributesOnElement) return false;
        if (c == '"' || c == '\'') {
          at = text.find(c, at + 1);
          if (at == npos) return true;  // an open value: nothing the validator reads is past it
        }
      }
    }
  }
  return true;
}

// The bounds on what the validator is handed, checked on the loaded tree.
Result<void, XmlValidationError> within_validator_bounds(const xml::Document& loaded) {
  if (loaded.most_declarations_in_scope() > kMaxNamespacesInScope) {
    return Err(XmlValidationError(XmlValidationError::XmlParse{std::string(kNamespacesInScopeExceeded)}));
  }
  if (loaded.most_attributes_on_element() > kMaxAttributesOnElement) {
    return Err(XmlValidationError(XmlValidationError::XmlParse{std::string(kAttributesExceeded)}));
  }
  return {};
}

// Raw xsi:nil values by element ordinal (document order), read from the loaded tree:
// the validator normalises attribute whitespace, and the guard's rule counts " true"
// as not nil.
std::vector<XsiNil> xsi_nil_values(const xml::Document& doc) {
  std::vector<XsiNil> out;
  std::uint32_t ordinal = 0;
  for (xml::NodeId id = 0; id < doc.node_count(); ++id) {
    if (!doc.is_element(id)) continue;
    for (std::size_t i = 0; i < doc.attribute_count(id); ++i) {
      xml::AttributeView a = doc.attribute(id, i);
      if (a.has_namespace && a.namespace_uri == kXsiNamespaceUri && a.local_name == "nil") {
        out.push_back(XsiNil{ordinal, std::string(a.value)});
      }
    }
    ++ordinal;
  }
  return out;
}

Diagnostic diagnostic_of(const SchemaIssue& issue) {
  SchemaValidatorError error;
  error.code = issue.code;
  error.message = issue.message;
  if (issue.line != 0 || issue.column != 0 || !issue.file.empty()) {
    error.location = SchemaErrorLocation{issue.file, issue.line, issue.column};
  }
  return Diagnostic::from_schema(error);
}

Diagnostic message_only(std::string message) {
  Diagnostic d;
  d.message = std::move(message);
  return d;
}

// Validates a text the bounded loader has accepted, `loaded` being its tree, with the raw
// xsi:nil values.
Result<void, XmlValidationError> validate_accepted(std::string_view text, const xml::Document& loaded) {
  if (Result<void, XmlValidationError> bounded = within_validator_bounds(loaded); !bounded) return bounded;
  std::vector<XsiNil> nils = xsi_nil_values(loaded);
  Result<const Adapter*, std::string> adapter = shared_adapter();
  if (!adapter) {
    return Err(XmlValidationError(XmlValidationError::SchemaParse{{message_only(adapter.error())}}));
  }
  return verdict_of((*adapter)->validate(text, RunOptions{&nils, kBounds}));
}

// The lazy order: the validator streams a plain text first, and the loader is asked only
// when the run noted something it may refuse. `loaded` is the text's tree when the loader
// has read it already (and then it is never asked again), else null.
Result<void, XmlValidationError> validate_streaming_first(std::string_view text, const xml::Document* loaded) {
  auto defined_order = [&]() -> Result<void, XmlValidationError> {
    return loaded != nullptr ? validate_accepted(text, *loaded) : validate_xml_invoice_loaded_first(text);
  };
  if (loaded != nullptr) {
    if (Result<void, XmlValidationError> bounded = within_validator_bounds(*loaded); !bounded) return bounded;
  }
  Result<const Adapter*, std::string> adapter = shared_adapter();
  if (!adapter || !plain_text(text)) return defined_order();
  if (loaded == nullptr && (!few_declarations(text) || !few_attributes(text))) return defined_order();
  ValidationOutcome run = (*adapter)->validate(text, RunOptions{nullptr, kBounds});
  const RunNotes notes = run.notes;
  if (notes.stopped_at_bound || notes.raw_nil_needed) {
    return defined_order();
  }
  if (notes.loader_may_refuse && loaded == nullptr) {
    Result<xml::Document, xml::XmlError> tree = load(text);
    if (!tree) return Err(XmlValidationError(XmlValidationError::XmlParse{tree.error().to_string()}));
  }
  return verdict_of(std::move(run));
}

Result<XmlValidationReport, XmlValidationError> report_of(Result<void, XmlValidationError> checked) {
  XmlValidationReport report;
  report.layers = {FindingLayer::Xsd};
  if (checked) return report;
  const auto* invalid = checked.error().get_if<XmlValidationError::SchemaValidation>();
  if (invalid == nullptr) return Err(std::move(checked.error()));

  bool any_error = false;
  for (const Diagnostic& d : invalid->errors) {
    ValidationFinding finding;
    finding.code = std::string(kXsdInvalidCode);
    finding.message = d.message;
    if (d.line) finding.location = ValidationLocation{ValidationLocation::Xml{*d.line, d.column}};
    finding.severity = d.severity == DiagnosticSeverity::Warning ? FindingSeverity::Warning
                                                                  : FindingSeverity::Error;
    finding.layer = FindingLayer::Xsd;
    any_error = any_error || finding.severity == FindingSeverity::Error;
    report.findings.push_back(std::move(finding));
  }
  if (!any_error) {
    ValidationFinding summary;
    summary.code = std::string(kXsdInvalidCode);
    summary.message = std::string(kSchemaFailedMessage);
    summary.severity = FindingSeverity::Error;
    summary.layer = FindingLayer::Xsd;
    report.findings.push_back(std::move(summary));
  }
  return report;
}

}  // namespace

Result<void, XmlValidationError> validate_xml_invoice_from_str(std::string_view text) {
  return validate_streaming_first(text, nullptr);
}

Result<void, XmlValidationError> validate_xml_invoice_from_loaded(std::string_view text,
                                                                  const xml::Document& loaded) {
  return validate_streaming_first(text, &loaded);
}

Result<void, XmlValidationError> validate_xml_invoice_loaded_first(std::string_view text) {
  Result<xml::Document, xml::XmlError> loaded = load(text);
  if (!loaded) return Err(XmlValidationError(XmlValidationError::XmlParse{loaded.error().to_string()}));
  return validate_accepted(text, *loaded);
}

Result<void, XmlValidationError> verdict_of(ValidationOutcome outcome) {
  if (outcome.reader_error) {
    return Err(XmlValidationError(XmlValidationError::XmlParse{std::move(*outcome.reader_error)}));
  }
  std::vector<Diagnostic> diagnostics;
  diagnostics.reserve(outcome.validator_errors.size() + outcome.guard_diagnostics.size());
  for (const SchemaIssue& issue : outcome.validator_errors) diagnostics.push_back(diagnostic_of(issue));
  for (std::string& message : outcome.guard_diagnostics) diagnostics.push_back(message_only(std::move(message)));
  if (diagnostics.empty()) {
    if (outcome.root_valid) return {};
    diagnostics.push_back(message_only(std::string(kNoValidRoot)));
  }
  return Err(XmlValidationError(XmlValidationError::SchemaValidation{std::move(diagnostics)}));
}

Result<XmlValidationReport, XmlValidationError> validate_xml_invoice_report_from_str(
    std::string_view text) {
  return report_of(validate_xml_invoice_from_str(text));
}

Result<XmlValidationReport, XmlValidationError> validate_xml_invoice_report_from_loaded(
    std::string_view text, const xml::Document& loaded) {
  return report_of(validate_xml_invoice_from_loaded(text, loaded));
}

}  // namespace zerqana::validation
