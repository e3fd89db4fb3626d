// The built-in schema table: path look-up, the loader, and the embedded texts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "invoice/validation/schemas.h"

namespace zerqana::validation::schemas {
namespace {

// Counts overlapping matches, because each search resumes one character after the previous hit
// rather than after its end; for example, "aa" occurs twice in "aaa".
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the sequence length: below 0x80 gives 1, 110xxxxx gives 2, 1110xxxx gives
    // 3, and 11110xxx gives 4. Any other lead byte, such as a stray continuation byte, gives 0 and
    // fails. For example, 0xC3 >> 5 is 6, so the length is 2.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Rejects a multi-byte sequence cut off by the end of the text before its continuation bytes
    // are checked.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

TEST(SchemaTable, AddressingByVirtualPath) {
  const std::string root(kRootSchemaPath);
  // Pins both lengths, so any change to the root path or the virtual root constants shows up here.
  EXPECT_EQ(kRootSchemaPath.size(), 40u);
  EXPECT_EQ(kVirtualRoot.size(), 13u);
  std::string backslashed = root;
  for (char& c : backslashed) if (c == '/') c = '\\';
  // The root entry must resolve with forward or back slashes, with or without a one-letter drive
  // prefix in either case, and always to entry 0's text.
  for (const std::string& path : {root, backslashed, "C:" + root, "c:" + root, "C:" + backslashed,
                                  "c:" + backslashed}) {
    auto entry = resource_at(path);
    ASSERT_TRUE(entry.has_value()) << path;
    EXPECT_EQ(entry->name, kRootSchemaName) << path;
    EXPECT_EQ(entry->text, stored_text(0));
  }
  // Names in the table carry their subdirectory, so a path under common/ resolves like one under
  // maindoc/.
  auto parameters = resource_at("/zerqana-ubl/common/UBL-CoreComponentParameters-2.1.xsd");
  ASSERT_TRUE(parameters.has_value());
  EXPECT_EQ(parameters->name, kSchemaNames[6]);
}

// Look-up is exact. Case changes, a missing leading slash, dot segments, doubled slashes, percent
// escapes, URL schemes, non-letter or two-letter drive prefixes, bare directories and empty input
// all miss, and the loader reports the same error for each.
TEST(SchemaTable, PathsOutsideTheTableAddressNothing) {
  const BundledLoader loader;
  for (std::string_view path : {
           "/zerqana-ubl/maindoc/ubl-invoice-2.1.xsd",
           "/ZERQANA-UBL/maindoc/UBL-Invoice-2.1.xsd",
           "zerqana-ubl/maindoc/UBL-Invoice-2.1.xsd",
           "/zerqana-ubl/common/../maindoc/UBL-Invoice-2.1.xsd",
           "/zerqana-ubl/./maindoc/UBL-Invoice-2.1.xsd",
           "/zerqana-ubl//maindoc/UBL-Invoice-2.1.xsd",
           "/zerqana-ubl/maindoc/UBL%2DInvoice-2.1.xsd",
           "file:///zerqana-ubl/maindoc/UBL-Invoice-2.1.xsd",
           "1:/zerqana-ubl/maindoc/UBL-Invoice-2.1.xsd",
           "CC:/zerqana-ubl/maindoc/UBL-Invoice-2.1.xsd",
           "/zerqana-ubl/",
           "/zerqana-ubl/UBL-Invoice-2.1.xsd",
           "C:",
           "",
       }) {
    EXPECT_FALSE(resource_at(path).has_value()) << path;
    EXPECT_FALSE(loader.can_load(path)) << path;
    auto loaded = loader.load(path);
    ASSERT_FALSE(loaded.ok()) << path;
    EXPECT_EQ(loaded.error(), "schema is not a bundled resource");
  }
}

TEST(SchemaTable, EveryEntryIsServedAndSane) {
  const BundledLoader loader;
  EXPECT_EQ(loader.priority(), 0);
  EXPECT_EQ(loader.debug_string(), "BundledLoader");
  for (std::size_t i = 0; i < kSchemaCount; ++i) {
    std::string path = std::string(kVirtualRoot) + std::string(kSchemaNames[i]);
    ASSERT_TRUE(loader.can_load(path)) << path;
    std::string_view stored = stored_text(i);
    EXPECT_TRUE(valid_utf8(stored)) << path;
    EXPECT_NE(stored.find("http://www.w3.org/2001/XMLSchema"), std::string_view::npos) << path;
    auto loaded = loader.load(path);
    ASSERT_TRUE(loaded.ok()) << path;
    // The CCTS module is left out of the equality check because the loader serves a rewritten
    // copy; the last test covers it.
    if (kSchemaNames[i] != kCctsModuleName) EXPECT_EQ(*loaded, stored) << path;
  }
}

TEST(SchemaTable, StoredSizesOfThePublishedTexts) {
  // The xmldsig copy (entry 15) is the one the authority redistributes; its size is not
  // pinned here.
  constexpr std::size_t kSizes[kSchemaCount - 1] = {60178, 45268, 2572115, 219895, 9491, 5548, 3173,
                                                    4314,  3590,  7784,    4207,   27300, 21664, 1316};
  // The loop stops one short of the table end, so the final entry's size is never compared.
  for (std::size_t i = 0; i + 1 < kSchemaCount; ++i) {
    EXPECT_EQ(stored_text(i).size(), kSizes[i]) << kSchemaNames[i];
  }
  EXPECT_TRUE(stored_text(2).starts_with("\xEF\xBB\xBF"));
  EXPECT_THROW((void)stored_text(kSchemaCount), std::out_of_range);
}

TEST(SchemaTable, CctsModuleIsServedWithStringBases) {
  std::string_view stored = stored_text(1);
  EXPECT_EQ(count(stored, "base=\"xsd:decimal\""), 4u);
  auto loaded = BundledLoader().load("/zerqana-ubl/common/CCTS_CCT_SchemaModule-2.1.xsd");
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(count(*loaded, "base=\"xsd:decimal\""), 0u);
  EXPECT_EQ(count(*loaded, "base=\"xsd:string\""), count(stored, "base=\"xsd:string\"") + 4);
  // Each of the four "xsd:decimal" bases becomes "xsd:string", which is one character shorter, so
  // the served text is 4 characters shorter than the stored one.
  EXPECT_EQ(loaded->size() + 4, stored.size());
}

}  // namespace
}  // namespace zerqana::validation::schemas
