#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "csr/csr_properties.h"
#include "support/peak_memory.h"

namespace zerqana::csr {
namespace {

const std::string kFixtures = std::string(ZQ_FIXTURES_DIR) + "/csr/";

// A complete properties text in which one key's line can be replaced.
std::string settings(const std::string& key, const std::string& line) {
  const std::pair<const char*, const char*> rows[] = {
      {"csr.common.name", "csr.common.name=TST-886431145-399999999900003"},
      {"csr.serial.number", "csr.serial.number=1-TST|2-TST|3-ed22f1d8"},
      {"csr.organization.identifier", "csr.organization.identifier=399999999900003"},
      {"csr.organization.unit.name", "csr.organization.unit.name=Riyadh Branch"},
      {"csr.organization.name", "csr.organization.name=Maximum Speed Tech Supply LTD"},
      {"csr.country.name", "csr.country.name=SA"},
      {"csr.invoice.type", "csr.invoice.type=1100"},
      {"csr.location.address", "csr.location.address=RRRD2929"},
      {"csr.industry.business.category", "csr.industry.business.category=Supply activities"},
  };
  std::string out;
  for (auto& [k, l] : rows) {
    if (key == k) {
      if (!line.empty()) out += line + "\n";
    } else {
      out += std::string(l) + "\n";
    }
  }
  return out;
}

std::string validation_message(const Result<CsrProperties, CsrError>& r) {
  if (r) return "";
  auto* v = r.error().get_if<CsrError::CsrValidation>();
  return v ? v->message : "<other error>";
}

const std::string kCnForbidden =
    "Invalid common_name, The common_name should only contain alphanumeric characters, whitespace, "
    "dashes, Arabic letters, and special characters except these: !@#$%&*_<";
const std::string kCountry = "country_name must be a valid 2-letter ISO-3166-1 alpha-2 country code";
const std::string kBinary = "invoice_type must contain exactly four binary digits";

TEST(CsrSettings, ChecksInOrder) {
  struct Case {
    std::string key, line, message;
  };
  const Case cases[] = {
      {"csr.common.name", "csr.common.name=   ", "common_name must be non-empty"},
      {"csr.common.name", "csr.common.name=\xC2\xA0", "common_name must be non-empty"},
      {"csr.common.name", "csr.common.name=Acme_Shop", kCnForbidden},
      {"csr.common.name", "csr.common.name=Acme < Shop", kCnForbidden},
      {"csr.common.name", "csr.common.name=Acme-Shop (Riyadh) / 1", ""},
      {"csr.common.name", "csr.common.name=Acme > Shop", ""},
      {"csr.country.name", "csr.country.name=sa", ""},
      {"csr.country.name", "csr.country.name=SAU", kCountry},
      {"csr.country.name", "csr.country.name=S1", kCountry},
      {"csr.country.name", "csr.country.name=\xC3\xA9", kCountry},
      {"csr.country.name", "csr.country.name= S", kCountry},
      {"csr.invoice.type", "csr.invoice.type=1100 ", kBinary},
      {"csr.invoice.type", "csr.invoice.type=0120", kBinary},
      {"csr.invoice.type", "csr.invoice.type=11_0",
       "Invalid invoice_type, The invoice_type should only contain alphanumeric characters, whitespace, "
       "dashes, Arabic letters, and special characters except these: !@#$%&*_<"},
      {"csr.serial.number", "csr.serial.number=\t", "serial_number must be non-empty"},
      {"csr.location.address", "csr.location.address=a@b",
       "Invalid location_address, The location_address should only contain alphanumeric characters, "
       "whitespace, dashes, Arabic letters, and special characters except these: !@#$%&*_<"},
      {"csr.industry.business.category", "csr.industry.business.category=",
       "industry_business_category must be non-empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(validation_message(CsrProperties::from_properties_str(settings(c.key, c.line))), c.message);
  }
}

TEST(CsrSettings, FirstFailureWins) {
  auto r = CsrProperties::create("A_", "1", "2", "3", "4", "SAU", "1100", "x", "y");
  EXPECT_EQ(validation_message(r), kCnForbidden);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "validation error: " + kCnForbidden);
}

TEST(CsrSettings, ValuesKeptExactly) {
  auto r = CsrProperties::from_properties_str(settings("csr.common.name", "csr.common.name= a "));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->common_name(), "a ");
  EXPECT_EQ(r->country_name(), "SA");
}

TEST(CsrSettings, MissingKeys) {
  auto r = CsrProperties::from_properties_str(settings("csr.location.address", ""));
  ASSERT_FALSE(r);
  auto* m = r.error().get_if<CsrError::MissingProperty>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->key, "csr.location.address");
  EXPECT_EQ(m->path, "<properties>");
  EXPECT_EQ(r.error().to_string(),
            "missing required CSR property 'csr.location.address' in file '<properties>'");

  // Two keys missing: the earlier one is named. Keys match exactly (no case folding).
  std::string text = settings("csr.common.name", "CSR.COMMON.NAME=x");
  text = text.substr(0, text.find("csr.location.address")) +
         text.substr(text.find("csr.industry.business.category"));
  r = CsrProperties::from_properties_str(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().get_if<CsrError::MissingProperty>()->key, "csr.common.name");
}

TEST(CsrSettings, MalformedEscapeIsParseError) {
  auto r = CsrProperties::from_properties_str("csr.common.name=\\u00g9\n");
  ASSERT_FALSE(r);
  auto* p = r.error().get_if<CsrError::PropertiesParse>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->path, "<properties>");
  EXPECT_EQ(p->diagnostic.message, "Malformed \\uxxxx encoding: not hex. (line_number = 1)");
  EXPECT_EQ(p->diagnostic.line, 1u);
  EXPECT_FALSE(p->diagnostic.file.has_value());
}

TEST(CsrSettings, AuthoritySettingsFiles) {
  for (const char* name : {"csr-config-example-AR-VAT-Group.properties", "csr-config-example-AR.properties",
                           "csr-config-example-EN-VAT-group.properties", "csr-config-example-EN.properties"}) {
    SCOPED_TRACE(name);
    auto r = parse_csr_config_file(kFixtures + name);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->country_name(), "SA");
  }
}

TEST(CsrSettings, FileErrors) {
  auto r = parse_csr_config_file("/nonexistent/dir/x.properties");
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().get_if<CsrError::ConfigIo>(), nullptr);
  EXPECT_EQ(r.error().to_string().rfind("failed to open CSR config file '/nonexistent/dir/x.properties': ", 0), 0u);

  // A file missing a key names the file's path.
  std::string path = ::testing::TempDir() + "zq_csr_missing.properties";
  {
    std::ofstream f(path, std::ios::binary);
    f << settings("csr.country.name", "");
  }
  r = parse_csr_config_file(path);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().get_if<CsrError::MissingProperty>()->path, path);

  // Not UTF-8, and larger than the limit: refused, the latter without reading it all.
  {
    std::ofstream f(path, std::ios::binary);
    f << "csr.common.name=\xFF\n";
  }
  r = parse_csr_config_file(path);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().get_if<CsrError::ConfigIo>(), nullptr);
  r = parse_csr_config_file("/dev/zero");
  ASSERT_FALSE(r);
  ASSERT_NE(r.error().get_if<CsrError::ConfigIo>(), nullptr);
  EXPECT_EQ(r.error().get_if<CsrError::ConfigIo>()->io_error, "file too large");
  std::remove(path.c_str());
}

// A file saved with a UTF-8 byte-order mark reads as without it; a raw NUL is refused in a
// file as in a text (it would otherwise end up inside the request's names).
TEST(CsrSettings, ByteOrderMarkAndNul) {
  const std::string path = ::testing::TempDir() + "zq_csr_bom.properties";
  const auto write = [&](const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
  };
  write("\xEF\xBB\xBF" + settings("", ""));
  auto r = parse_csr_config_file(path);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->common_name(), "TST-886431145-399999999900003");
  EXPECT_TRUE(CsrProperties::from_properties_str("\xEF\xBB\xBF" + settings("", "")));

  const std::string nul_line = std::string("csr.industry.business.category=Sup") + '\0' + "ply";
  const std::string with_nul = settings("csr.industry.business.category", nul_line);
  write(with_nul);
  r = parse_csr_config_file(path);
  ASSERT_FALSE(r);
  auto* p = r.error().get_if<CsrError::PropertiesParse>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->path, path);
  EXPECT_EQ(p->diagnostic.message, "properties text must not contain NUL (line_number = 9)");
  EXPECT_EQ(p->diagnostic.line, 9u);
  r = CsrProperties::from_properties_str(with_nul);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().get_if<CsrError::PropertiesParse>(), nullptr);
  std::remove(path.c_str());
}

TEST(CsrSettings, UnusedKeysAreNotKept) {
  // A settings text of the file size limit holding 1.6 million other short keys besides
  // the nine: only the nine are kept while reading.
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string text = settings("", "");
  text.reserve(kMaxConfigFileBytes);
  for (std::size_t n = 0; text.size() + 5 <= kMaxConfigFileBytes; ++n) {
    for (std::size_t k = n, i = 0; i < 4; ++i, k /= 62) text += kAlphabet[k % 62];
    text += '\n';
  }
  const long before = zqtest::peak_resident_kib();
  auto r = CsrProperties::from_properties_str(text);
  const long grown = zqtest::peak_resident_kib() - before;
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->country_name(), "SA");
  EXPECT_LT(grown, 32 * 1024) << "peak memory grew by " << grown << " KiB";
}

}  // namespace
}  // namespace zerqana::csr
