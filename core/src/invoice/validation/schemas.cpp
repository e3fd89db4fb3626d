// Path look-up and loading of the built-in schema texts.
#include "invoice/validation/schemas.h"

#include <stdexcept>

namespace zerqana::validation::schemas {
namespace {

// The CCTS module's four numeric types (AmountType, MeasureType, NumericType,
// QuantityType) are served with a string base so that the validator accepts any
// content; the decimal guard checks their lexical form with its own exact rule.
constexpr std::string_view kDecimalBase = "base=\"xsd:decimal\"";
constexpr std::string_view kStringBase = "base=\"xsd:string\"";
constexpr std::size_t kCctsDecimalBases = 4;

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string ccts_with_string_bases(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  std::size_t count = 0;
  std::size_t from = 0;
  for (std::size_t at = stored.find(kDecimalBase); at != std::string_view::npos;
       at = stored.find(kDecimalBase, from)) {
    out.append(stored.substr(from, at - from));
    out.append(kStringBase);
    from = at + kDecimalBase.size();
    ++count;
  }
  out.append(stored.substr(from));
  if (count != kCctsDecimalBases) {
    throw std::logic_error("built-in CCTS module does not hold exactly four decimal bases");
  }
  return out;
}

}  // namespace

std::optional<SchemaResource> resource_at(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::string copy(path);
  for (char& c : copy) {
    if (c == '\\') c = '/';
  }
  std::string_view rest(copy);
  if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  if (!rest.starts_with(kVirtualRoot)) return std::nullopt;
  rest.remove_prefix(kVirtualRoot.size());
  for (std::size_t i = 0; i < kSchemaCount; ++i) {
    if (kSchemaNames[i] == rest) return SchemaResource{kSchemaNames[i], stored_text(i)};
  }
  return std::nullopt;
}

Result<std::string, std::string> BundledLoader::load(std::string_view location) const {
  std::optional<SchemaResource> entry = resource_at(location);
  if (!entry) return Err(std::string(kNotBundled));
  if (entry->name == kCctsModuleName) return ccts_with_string_bases(entry->text);
  return std::string(entry->text);
}

}  // namespace zerqana::validation::schemas
