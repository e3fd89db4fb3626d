/*
 * Turns schema validator errors into Diagnostics and builds the severity names and debug form of a
 * Diagnostic. SchemaValidatorError::to_string makes the full text that from_schema stores as the
 * message. position passes line and column only when they fit the 1-based u32 range. debug_string
 * joins optional_debug for each optional field with debug_quoted for strings.
 */
#include "error/diagnostic.h"

#include <limits>

#include "debug_text.h"

namespace zerqana {
namespace {

// A position value of the validator is kept only when it is a valid 1-based u32.
std::optional<std::uint32_t> position(std::uint64_t value) {
  if (value == 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Debug form of an optional field: None, or Some(value).
template <class T, class Show>
std::string optional_debug(const std::optional<T>& value, Show show) {
  if (!value) return "None";
  return "Some(" + show(*value) + ")";
}

}  // namespace

std::string_view severity_text(DiagnosticSeverity severity) noexcept {
  switch (severity) {
    case DiagnosticSeverity::Warning: return "warning";
    case DiagnosticSeverity::Error: return "error";
    case DiagnosticSeverity::Fatal: return "fatal";
  }
  // Reached only when severity holds none of the three named enumerators, e.g. after a cast from
  // another integer; it falls back to the Error text.
  return "error";
}

std::string_view severity_debug_name(DiagnosticSeverity severity) noexcept {
  switch (severity) {
    case DiagnosticSeverity::Warning: return "Warning";
    case DiagnosticSeverity::Error: return "Error";
    case DiagnosticSeverity::Fatal: return "Fatal";
  }
  return "Error";
}

std::string SchemaValidatorError::to_string() const {
  // The raw 64-bit line and column are printed, even 0; e.g. code "c1", message "bad", location
  // a.xml 3:5 and path /Invoice give "[c1] bad at a.xml:3:5 (/Invoice)".
  std::string out = "[" + code + "] " + message;
  if (location) {
    out += " at " + location->file + ":" + std::to_string(location->line) + ":" +
           std::to_string(location->column);
  }
  if (path) out += " (" + *path + ")";
  return out;
}

Diagnostic Diagnostic::from_schema(const SchemaValidatorError& error) {
  Diagnostic d;
  d.message = error.to_string();
  if (error.location) {
    // An empty file name leaves file absent rather than an empty string, so the debug form and the
    // details show no file.
    if (!error.location->file.empty()) d.file = error.location->file;
    // A 0 or oversized line or column is dropped here, while the message built above still shows
    // the raw number.
    d.line = position(error.location->line);
    d.column = position(error.location->column);
  }
  d.severity = DiagnosticSeverity::Error;
  return d;
}

std::string Diagnostic::debug_string() const {
  const auto quote = [](const std::string& s) { return debug_quoted(s); };
  const auto number = [](std::uint32_t n) { return std::to_string(n); };
  const auto level = [](DiagnosticSeverity s) { return std::string(severity_debug_name(s)); };
  return "Diagnostic { message: " + quote(message) + ", file: " + optional_debug(file, quote) +
         ", line: " + optional_debug(line, number) + ", column: " + optional_debug(column, number) +
         ", severity: " + optional_debug(severity, level) + " }";
}

}  // namespace zerqana
