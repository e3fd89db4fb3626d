// Diagnostic: a message with an optional source position and severity.
//
// It is the element of every "diagnostics" list in error details and the payload of
// several error variants (signing, CSR settings, schema validation). Most diagnostics
// carry the message only; the schema validator's errors also carry file, line, column
// and severity, through Diagnostic::from_schema.
//
// The display text of a Diagnostic is its message alone. The debug form names all five
// fields, e.g. Diagnostic { message: "x", file: None, line: Some(3), column: None,
// severity: Some(Error) }.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zerqana {

enum class DiagnosticSeverity : std::uint8_t { Warning = 0, Error = 1, Fatal = 2 };

// "warning", "error", "fatal": the texts of the details JSON.
std::string_view severity_text(DiagnosticSeverity severity) noexcept;
// "Warning", "Error", "Fatal": the debug form.
std::string_view severity_debug_name(DiagnosticSeverity severity) noexcept;

// Where the schema validator found an error.
struct SchemaErrorLocation {
  std::string file;  // may be empty when the source has no name
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// One error as the XML schema validator reports it, before it becomes a Diagnostic.
struct SchemaValidatorError {
  std::string code;     // the validator's short error code
  std::string message;  // the validator's message
  std::optional<SchemaErrorLocation> location;
  std::optional<std::string> path;  // the element path, when the validator knows it

  // "[" code "] " message, then " at " file ":" line ":" column when there is a location,
  // then " (" path ")" when there is a path.
  std::string to_string() const;
};

struct Diagnostic {
  std::string message;
  std::optional<std::string> file = std::nullopt;
  std::optional<std::uint32_t> line = std::nullopt;    // never 0 when present
  std::optional<std::uint32_t> column = std::nullopt;  // never 0 when present
  std::optional<DiagnosticSeverity> severity = std::nullopt;

  // The validator error's full display text as message, its non-empty file name, its
  // line and column when they lie in 1..4294967295, and severity Error. Never fails.
  static Diagnostic from_schema(const SchemaValidatorError& error);

  // Display text: the message alone.
  const std::string& to_string() const noexcept { return message; }
  // Debug form with every field by name (strings quoted and escaped).
  std::string debug_string() const;

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

}  // namespace zerqana
