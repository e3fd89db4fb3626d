// Adapter: the built-in UBL 2.1 schema set compiled by the XML Schema validator, shared by
// every thread of the process, and the per-thread validators that read it.
//
// This is the only part of the library that talks to Xerces-C; its headers stay inside
// schema_adapter.cpp. `Adapter::compile` loads the fifteen built-in texts through
// `BundledLoader` only (no schemaLocation hints, external entities or DTDs are ever
// fetched), locks the compiled set, looks up the four CCTS numeric types and works out
// once, for every element declaration of the set, what the decimal guard needs to know
// of it. `Adapter::validate` streams a document through the calling thread's validator
// with the decimal guard attached and returns what the validator and the guard found,
// together with notes on what the run could not settle by itself; the schema stage
// (schema_stage.h) turns that into its result.
//
// Thread safety: an Adapter is immutable once compiled and is shared by all threads.
// `Adapter::validate` may run on any number of threads at once: each thread has its own
// validator (a parser over the shared set, made on the thread's first validation, a few
// hundred kilobytes, no compile). `shared_adapter` compiles the set once per process, on
// first use; a failed compile is remembered for the process and reported again without
// compiling anew. The validator keeps every namespace name a document declares outside the
// schemas for as long as the set lives; once such names amount to tens of megabytes, the
// thread whose validation notices compiles the set anew (under a tenth of a second), other
// threads carry on meanwhile, and each thread's next validation uses the new set.
#pragma once

#include <array>
#include <cstddef>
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

// Distinct element names without a declaration that one run meets at most (the schemas
// declare every element of an invoice and its signature; only foreign content in an
// extension has none); past it the run ends with this error, in the loader's form for a
// passed bound.
inline constexpr std::size_t kMaxUndeclaredNames = 256;
inline constexpr std::string_view kUndeclaredNamesExceeded =
    "XML capacity exceeded: element names without declaration";

// Characters of namespace names that one run's elements and attributes carry at most, all
// together (an invoice's come to a few hundred kilobytes at the input bound). The
// validator hashes an element's namespace name at every element to find its grammar, so
// one long name declared once and used by many elements would cost time in the product of
// their number and its length; past the bound (the rule stages' bound on retained text)
// the run ends with this error, in the loader's form for a passed bound.
inline constexpr std::uint64_t kMaxNamespaceNameChars = 67'108'864;
inline constexpr std::string_view kNamespaceNamesExceeded = "XML capacity exceeded: namespace names";

// Errors (the validator's and the decimal guard's) that one run gathers at most: as many
// as the rule stages keep findings. A text of a few megabytes can hold hundreds of
// thousands of schema errors, each a diagnostic of its own, whose details would take more
// than a gigabyte; past the bound the run ends with this error, in the loader's form for a
// passed bound.
inline constexpr std::size_t kMaxSchemaErrors = 10'000;
inline constexpr std::string_view kSchemaErrorsExceeded = "XML capacity exceeded: schema errors";

// Namespace declarations in force at one element that a text handed to the validator holds
// at most (an invoice declares about ten). The validator finds the namespace of every
// prefixed name by searching all the declarations in force, one after the other, so a
// text of many declarations and many prefixed names would cost time quadratic in its
// length; the schema stage ends the run on a text past the bound with this error, in the
// loader's form for a passed bound, before the validator reads it.
inline constexpr std::size_t kMaxNamespacesInScope = 256;
inline constexpr std::string_view kNamespacesInScopeExceeded =
    "XML capacity exceeded: namespace declarations in scope";

// Attributes on one start tag (namespace declarations included) that a text handed to the
// validator holds at most (an invoice's elements carry a handful). The validator keeps a
// start tag's attributes in a form of about a kilobyte each, and handles them an order of
// magnitude slower than the same attributes spread over many elements (600,000 on one
// element: 700 MB and 6.6 s); the schema stage refuses a text past the bound with this
// error before the validator reads it.
inline constexpr std::size_t kMaxAttributesOnElement = 256;
inline constexpr std::string_view kAttributesExceeded = "XML capacity exceeded: attributes on one element";

// The raw xsi:nil value of one element, by the element's position in document order
// (0 for the document element).
struct XsiNil {
  std::uint32_t element_ordinal = 0;
  std::string value;
};

// The bounds a run enforces as it goes: a run that crosses one stops at once, since the
// bounded loader refuses such a text whatever else it holds.
struct RunBounds {
  std::uint64_t max_elements = 0;
  std::uint64_t max_depth = 0;
  std::uint64_t max_nodes = 0;
};

// What a run could not settle by itself.
struct RunNotes {
  // The text may be one the bounded loader refuses: the validator reported something
  // (any error, warning or fatal error), or the text holds a construct the loader treats
  // more strictly than the validator (a processing instruction, a name outside ASCII or
  // not a plain qualified name, a reserved or emptied namespace binding), or it may hold
  // more tree nodes than the bound.
  bool loader_may_refuse = false;
  // The run stopped at an element past the element or depth bound; the outcome is
  // incomplete.
  bool stopped_at_bound = false;
  // A decimal-typed element carries an xsi:nil that the validator reports as "true" or
  // "1" after whitespace normalisation; whether it was written so needs the raw value.
  bool raw_nil_needed = false;
};

// What one validation run found.
struct ValidationOutcome {
  // Set when the document could not be read; the other members are then incomplete.
  std::optional<std::string> reader_error;
  std::vector<SchemaIssue> validator_errors;
  std::vector<std::string> guard_diagnostics;
  // The document element is declared and the run saw no error (see schema_adapter.cpp).
  bool root_valid = false;
  RunNotes notes;
};

// How to run one validation.
struct RunOptions {
  // xsi:nil values as written, by ascending element ordinal; when given, they replace
  // the validator's normalised values and `raw_nil_needed` is never noted.
  const std::vector<XsiNil>* raw_nils = nullptr;
  RunBounds bounds;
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

  // Validates one document held in memory with the calling thread's validator for this
  // set (made on the thread's first call).
  ValidationOutcome validate(std::string_view xml, const RunOptions& options) const;

  // The id of the compiled set validations start with now. The set is compiled anew, once,
  // after the documents validated with it have declared namespace names outside the
  // schemas amounting to tens of megabytes, which the validator keeps for the set's
  // lifetime.
  std::uint64_t generation_id() const;

  // For tests: each grammar's table of element declarations in the set in use.
  struct DeclarationTable {
    std::string namespace_name;
    std::size_t declarations = 0;
    std::size_t chains = 0;
    // Every key the table holds finds a declaration whose id finds it again.
    bool consistent = false;
  };
  std::vector<DeclarationTable> declaration_tables() const;

  struct Impl;

 private:
  struct Current;
  explicit Adapter(std::shared_ptr<const Impl> impl);
  static Result<std::shared_ptr<const Impl>, std::string> compile_set();
  void renew(const Impl& stale) const noexcept;
  std::array<TypeKey, 4> keys_;
  std::unique_ptr<Current> current_;
};

// The process's compiled set, compiled on the first call in the process; later calls, on
// any thread, give the same instance, or the same failure text, without compiling again.
Result<const Adapter*, std::string> shared_adapter();

// How many compiles this process has started, on all threads (for tests and benchmarks).
std::uint64_t compile_count();

// How many per-thread validators this process has made (for tests and benchmarks).
std::uint64_t validator_count();

// How many compiled sets are alive now: the one in use, and replaced ones that a thread
// still validates with (for tests).
std::uint64_t live_set_count();

// Every location the schema resolver has been asked for in this process, each once, in the
// order first asked for (bundled or not). Lets tests show that no document makes the
// validator reach outside the built-in table.
std::vector<std::string> resolver_requests();

}  // namespace zerqana::validation
