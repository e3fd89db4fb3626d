// The built-in UBL 2.1 schema set for the Invoice document.
//
// The fifteen schema documents are constants compiled into the library (see
// schema_texts.cpp); nothing is read from disk or network. The validator reaches them
// through virtual paths "/zerqana-ubl/<name>", and `BundledLoader` is the only loader it
// is given: a location outside the table fails with "schema is not a bundled resource".
// While served, the CCTS core component type module has the decimal base of its four
// numeric types replaced by a string base; the schema stage checks their lexical form
// itself (decimal_guard.h).
//
// Thread safety: the table is constant data and every function here is reentrant.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace zerqana::validation::schemas {

// One built-in schema document: its name below the virtual root and its stored text.
struct SchemaResource {
  std::string_view name;
  std::string_view text;
};

inline constexpr std::size_t kSchemaCount = 15;
inline constexpr std::string_view kVirtualRoot = "/zerqana-ubl/";
inline constexpr std::string_view kRootSchemaName = "maindoc/UBL-Invoice-2.1.xsd";
inline constexpr std::string_view kRootSchemaPath = "/zerqana-ubl/maindoc/UBL-Invoice-2.1.xsd";
inline constexpr std::string_view kCctsModuleName = "common/CCTS_CCT_SchemaModule-2.1.xsd";
inline constexpr std::string_view kNotBundled = "schema is not a bundled resource";

// The table names, in table order (the root schema first).
inline constexpr std::array<std::string_view, kSchemaCount> kSchemaNames = {
    "maindoc/UBL-Invoice-2.1.xsd",
    "common/CCTS_CCT_SchemaModule-2.1.xsd",
    "common/UBL-CommonAggregateComponents-2.1.xsd",
    "common/UBL-CommonBasicComponents-2.1.xsd",
    "common/UBL-CommonExtensionComponents-2.1.xsd",
    "common/UBL-CommonSignatureComponents-2.1.xsd",
    "common/UBL-CoreComponentParameters-2.1.xsd",
    "common/UBL-ExtensionContentDataType-2.1.xsd",
    "common/UBL-QualifiedDataTypes-2.1.xsd",
    "common/UBL-SignatureAggregateComponents-2.1.xsd",
    "common/UBL-SignatureBasicComponents-2.1.xsd",
    "common/UBL-UnqualifiedDataTypes-2.1.xsd",
    "common/UBL-XAdESv132-2.1.xsd",
    "common/UBL-XAdESv141-2.1.xsd",
    "common/UBL-xmldsig-core-schema-2.1.xsd",
};
static_assert(kRootSchemaPath.size() == kVirtualRoot.size() + kRootSchemaName.size());
static_assert(kSchemaNames[0] == kRootSchemaName && kSchemaNames[1] == kCctsModuleName);

// The stored text of table entry `index` (0-based, table order).
std::string_view stored_text(std::size_t index);

// The entry a path addresses, or nothing. "\" counts as "/", one leading drive letter
// ("C:") is dropped; the rest must be the virtual root followed by a table name, byte
// for byte. No other normalisation: dot segments, doubled slashes, percent escapes or a
// scheme address nothing.
std::optional<SchemaResource> resource_at(std::string_view path);

// The loader the validator is given; it holds no state.
class BundledLoader {
 public:
  // The text served for a location: the stored text, or for the CCTS module the stored
  // text with its decimal bases turned into string bases. Anything outside the table
  // fails with kNotBundled.
  Result<std::string, std::string> load(std::string_view location) const;
  bool can_load(std::string_view location) const { return resource_at(location).has_value(); }
  int priority() const { return 0; }
  std::string debug_string() const { return "BundledLoader"; }
};

}  // namespace zerqana::validation::schemas
