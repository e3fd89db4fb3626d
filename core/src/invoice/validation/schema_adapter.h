// Adapter: the built-in UBL 2.1 schema set compiled by the XML Schema validator, and the
// per-thread cache that holds it.
//
// This is the only part of the library that talks to Xerces-C; its headers stay inside
// schema_adapter.cpp. `Adapter::compile` loads the fifteen built-in texts through
// `BundledLoader` only (no schemaLocation hints, external entities or DTDs are ever
// fetched), looks up the four CCTS numeric types, and keeps one parser bound to the
// compiled set. `Adapter::validate` streams a document through that parser with the
// decimal guard attached and returns what the validator and the guard found; the schema
// stage (schema_stage.h) turns that into its result.
//
// Thread safety: an Adapter belongs to one thread. `thread_adapter` gives the calling
// thread's own instance, compiling it on first use; a failed compile is remembered for
// the thread and reported again without compiling anew.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace zerqana::validation {

inline constexpr std::string_view kCctsNamespace =
    "urn:un:unece:uncefact:data:specification:CoreComponentTypeSchemaModule:2";
inline constexpr std::array<std::string_view, 4> kCctsDecimalTypes = {
    "AmountType", "MeasureType", "NumericType", "QuantityType"};

// A type key: the namespace and local name of a type definition in the compiled set.
struct TypeKey {
  std::string namespace_uri;
  std::string local_name;
  bool operator==(const TypeKey&) const = default;
};

// One error reported by the validator, with its source position when it has one.
struct SchemaIssue {
  std::string code;     // "xsd"
  std::string message;
  std::string file;     // empty for the document under validation
  std::uint64_t line = 0;    // 0 when unknown
  std::uint64_t column = 0;  // 0 when unknown
};

inline constexpr std::string_view kXsiNamespaceUri = "http://www.w3.org/2001/XMLSchema-instance";

// The raw xsi:nil value of one element, by the element's position in document order
// (0 for the document element).
struct XsiNil {
  std::uint32_t element_ordinal = 0;
  std::string value;
};

// What one validation run found.
struct ValidationOutcome {
  // Set when the document could not be read; the other members are then incomplete.
  std::optional<std::string> reader_error;
  std::vector<SchemaIssue> validator_errors;
  std::vector<std::string> guard_diagnostics;
  bool root_valid = false;
};

class Adapter {
 public:
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // Compiles the built-in set; the failure text names what went wrong.
  static Result<std::unique_ptr<Adapter>, std::string> compile();

  // The four CCTS numeric type keys, in the order AmountType, MeasureType, NumericType,
  // QuantityType.
  const std::array<TypeKey, 4>& decimal_type_keys() const;

  // Validates one document held in memory. `xsi_nils` (ascending ordinals) gives the
  // xsi:nil values as written, before the validator normalises them; an element that is
  // not listed falls back to the validator's value. Not reentrant: one run at a time.
  ValidationOutcome validate(std::string_view xml, const std::vector<XsiNil>& xsi_nils = {});

 private:
  struct Impl;
  explicit Adapter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The calling thread's compiled set, compiled on first use; later calls give the same
// instance, or the same failure text, without compiling again.
Result<Adapter*, std::string> thread_adapter();

// How many compiles this process has started, on all threads (for tests and benchmarks).
std::uint64_t compile_count();

// Every location the calling thread's schema resolver has been asked for, in order
// (bundled or not). Lets tests show that no document makes the validator reach outside
// the built-in table.
const std::vector<std::string>& resolver_requests();

}  // namespace zerqana::validation
