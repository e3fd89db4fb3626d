/*
 * Builds certificate requests from settings and a signing key, reads them back from DER, and
 * checks each output form (DER, PEM and base64). Shared helpers give a fixed key and default
 * settings, and a request runs through build_csr and then to_der or to_pem. Further tests check
 * signing-key encodings against the openssl command line, and hand-built requests test set
 * ordering and the DER length limit. A forked child generates keys with getrandom blocked by a
 * seccomp filter.
 */
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/base64.h"
#include "crypto/der.h"
#include "crypto/pkcs8.h"
#include "csr/csr.h"

namespace zerqana::csr {
namespace {

using Bytes = std::vector<std::uint8_t>;
// ZQ_FIXTURES_DIR comes from the build.
const std::string kFixtures = std::string(ZQ_FIXTURES_DIR) + "/csr/";

// A fixed key, so requests are reproducible across runs.
SigningKey fixed_key() {
  // The bytes 1..32 form a nonzero scalar far below the group order.
  Bytes scalar(32);
  for (std::size_t i = 0; i < scalar.size(); ++i) scalar[i] = static_cast<std::uint8_t>(i + 1);
  auto d = crypto::secp256k1::SecretScalar::from_bytes(scalar);
  auto der = crypto::encode_pkcs8(crypto::ec_private_key(*d));
  // Dereferenced without a check; the scalar above always decodes.
  return *SigningKey::from_der(Bytes(der.begin(), der.end()));
}

// Only the CN, country and serial vary between tests. The serial goes to create as its second
// argument.
CsrProperties props(std::string cn = "Acme", std::string country = "SA", std::string serial = "1-A|2-B|3-C") {
  return *CsrProperties::create(std::move(cn), std::move(serial), "399999999900003", "Riyadh Branch",
                                "Acme Trading", std::move(country), "1100", "RRRD2929", "Supply");
}

Bytes der_of(const Csr& csr) { return *csr.to_der(); }

bool contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Returns hay.size() when the needle is missing, so a missing needle sorts last in EXPECT_LT.
std::size_t find(const Bytes& hay, const Bytes& needle) {
  return static_cast<std::size_t>(std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) - hay.begin());
}

TEST(CsrRequest, DeterministicAndEnvironmentOnlyChangesTemplate) {
  SigningKey key = fixed_key();
  auto a = build_csr(props(), key, config::Environment::Core);
  auto b = build_csr(props(), key, config::Environment::Core);
  ASSERT_TRUE(a && b);
  // The same key and settings must give identical bytes, signature included.
  EXPECT_EQ(der_of(*a), der_of(*b));

  // SEQUENCE of 0x21 = 33 bytes: the 9-byte OID TLV (11 bytes) and an OCTET STRING of 0x14 = 20
  // bytes. The OCTET STRING wraps a UTF8String of 0x12 = 18 bytes, of which only the first bytes
  // are listed, so the search matches a prefix.
  const Bytes core_template = {0x30, 0x21, 0x06, 0x09, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x14,
                               0x02, 0x04, 0x14, 0x0C, 0x12, 'Z',  'A',  'T',  'C',  'A'};
  EXPECT_TRUE(contains(der_of(*a), core_template));
  for (auto env : {config::Environment::DeveloperPortal, config::Environment::Simulation}) {
    auto c = build_csr(props(), key, env);
    ASSERT_TRUE(c);
    // The lengths here fit a 21-byte name: UTF8String 0x15 = 21, OCTET STRING 0x17 = 23, and
    // SEQUENCE 0x24 = 11 + 25 = 36. Both environments' names are appended after them.
    Bytes t = {0x30, 0x24, 0x06, 0x09, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x14, 0x02, 0x04, 0x17, 0x0C, 0x15};
    std::string_view name = config::certificate_template_name(env);
    t.insert(t.end(), name.begin(), name.end());
    EXPECT_TRUE(contains(der_of(*c), t));
  }
}

TEST(CsrRequest, SubjectAndAlternativeNameLayout) {
  auto csr = build_csr(props(), fixed_key(), config::Environment::Core);
  ASSERT_TRUE(csr);
  Bytes der = der_of(*csr);
  // The country is a PrintableString (0x13) and the CN a UTF8String (0x0C), each in its own RDN.
  const Bytes country = {0x31, 0x0B, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x06, 0x13, 0x02, 'S', 'A'};
  const Bytes cn = {0x31, 0x0D, 0x30, 0x0B, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x04, 'A', 'c', 'm', 'e'};
  // The serial is held under the attribute type 55 04 04, with 0x0B = 11 bytes of value.
  Bytes serial = {0x31, 0x14, 0x30, 0x12, 0x06, 0x03, 0x55, 0x04, 0x04, 0x0C, 0x0B};
  std::string s = "1-A|2-B|3-C";
  serial.insert(serial.end(), s.begin(), s.end());
  ASSERT_TRUE(contains(der, country));
  ASSERT_TRUE(contains(der, cn));
  ASSERT_TRUE(contains(der, serial));
  EXPECT_LT(find(der, country), find(der, cn));  // C first, CN last in DER order
  // The text form reverses the DER order, so CN comes first and C last.
  EXPECT_EQ(csr->subject_string(), "CN=Acme,O=Acme Trading,OU=Riyadh Branch,C=SA");
  // The directory name opens with sn and ends with businessCategory.
  const Bytes business = {0x06, 0x03, 0x55, 0x04, 0x0F, 0x0C};
  EXPECT_LT(find(der, serial), find(der, business));
}

TEST(CsrRequest, SubjectText) {
  struct Case {
    std::string cn, country, subject;
  };
  // The CN is escaped as in RFC 4514, with '=' left unescaped inside the value. The country is
  // passed through as given, lower case included.
  const Case cases[] = {
      {"A,B+C=D", "SA", "CN=A\\,B\\+C=D,O=Acme Trading,OU=Riyadh Branch,C=SA"},
      {" lead", "SA", "CN=\\ lead,O=Acme Trading,OU=Riyadh Branch,C=SA"},
      {"trail ", "sa", "CN=trail\\ ,O=Acme Trading,OU=Riyadh Branch,C=sa"},
      {"\xD8\xB4\xD8\xB1\xD9\x83\xD8\xA9", "SA",
       "CN=\xD8\xB4\xD8\xB1\xD9\x83\xD8\xA9,O=Acme Trading,OU=Riyadh Branch,C=SA"},
      {"semi;colon\"q\\", "SA", "CN=semi\\;colon\\\"q\\\\,O=Acme Trading,OU=Riyadh Branch,C=SA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cn);
    auto csr = build_csr(props(c.cn, c.country), fixed_key(), config::Environment::Simulation);
    ASSERT_TRUE(csr);
    EXPECT_EQ(csr->subject_string(), c.subject);
  }
  // The value is stored as exactly the setting's bytes.
  auto csr = build_csr(props("A,B+C=D"), fixed_key(), config::Environment::Core);
  // UTF8String of 7 bytes, the raw setting with no escapes.
  const Bytes value = {0x0C, 0x07, 'A', ',', 'B', '+', 'C', '=', 'D'};
  EXPECT_TRUE(contains(der_of(*csr), value));
}

TEST(CsrRequest, DerRoundTripAndReadErrors) {
  auto csr = build_csr(props(), fixed_key(), config::Environment::DeveloperPortal);
  Bytes der = der_of(*csr);
  auto back = Csr::from_der(der);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(der_of(*back), der);
  EXPECT_EQ(back->subject_string(), csr->subject_string());

  // One extension value, a SEQUENCE in which the template OID precedes the subjectAltName OID 55
  // 1D 11.
  auto values = csr->extension_values_der();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0][0], 0x30);
  EXPECT_LT(find(values[0], {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x14, 0x02}),
            find(values[0], {0x06, 0x03, 0x55, 0x1D, 0x11}));

  Bytes extra = der;
  extra.push_back(0);
  // A trailing byte, empty input and a truncated request all give DerEncoding with the same
  // context.
  for (const Bytes& bad : {extra, Bytes{}, Bytes(der.begin(), der.end() - 1)}) {
    auto r = Csr::from_der(bad);
    ASSERT_FALSE(r);
    auto* e = r.error().get_if<CsrError::DerEncoding>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->context, "certificate request (DER)");
  }

  // A wrong signature is not checked when reading.
  Bytes tampered = der;
  // The third byte from the end lies in the signature, and from_der does not verify signatures.
  tampered[tampered.size() - 3] ^= 0x01;
  EXPECT_TRUE(Csr::from_der(tampered));
}

TEST(CsrRequest, PemShape) {
  auto csr = build_csr(props(), fixed_key(), config::Environment::Core);
  std::string pem = *csr->to_pem();
  EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u);
  // 34 is the length of the END line with its LF.
  EXPECT_EQ(pem.substr(pem.size() - 34), "-----END CERTIFICATE REQUEST-----\n");
  EXPECT_EQ(pem.find('\r'), std::string::npos);
  // to_pem_base64 encodes the PEM text itself, while to_base64 encodes the DER.
  EXPECT_EQ(*csr->to_pem_base64(), crypto::base64_encode(std::string_view(pem)));
  EXPECT_EQ(*csr->to_base64(), crypto::base64_encode(der_of(*csr)));
}

// A request too long for the encoder: every output form names its own context and carries
// the encoder's diagnostic once.
TEST(CsrRequest, EncodingFailureInEveryForm) {
  // A 17,000,000-byte CN is accepted when building; only encoding fails, against the DER length
  // limit.
  auto csr = build_csr(props(std::string(17'000'000, 'a')), fixed_key(), config::Environment::Core);
  ASSERT_TRUE(csr) << csr.error().to_string();
  const std::string diagnostic = "encoding exceeds the DER length limit";
  auto der = csr->to_der();
  ASSERT_FALSE(der);
  EXPECT_EQ(der.error(), CsrError(CsrError::DerEncoding{"certificate request", Diagnostic{diagnostic}}));
  auto pem = csr->to_pem();
  ASSERT_FALSE(pem);
  EXPECT_EQ(pem.error(), CsrError(CsrError::DerEncoding{"certificate request (PEM)", Diagnostic{diagnostic}}));
  EXPECT_EQ(pem.error().to_string(), "failed DER encoding for certificate request (PEM): " + diagnostic);
  // The base64 forms return the same error, and the same context, as the DER and PEM forms they
  // are built on.
  EXPECT_EQ(csr->to_base64().error(), der.error());
  EXPECT_EQ(csr->to_pem_base64().error(), pem.error());
}

TEST(SigningKeyTest, EncodingsRoundTrip) {
  SigningKey a = SigningKey::generate();
  SigningKey b = SigningKey::generate();
  Bytes da = *a.to_der();
  // 135 bytes, the same layout as the PKCS#8 tests: a 132-byte SEQUENCE and version 0.
  ASSERT_EQ(da.size(), 135u);
  EXPECT_EQ(Bytes(da.begin(), da.begin() + 6), (Bytes{0x30, 0x81, 0x84, 0x02, 0x01, 0x00}));
  EXPECT_NE(da, *b.to_der());
  EXPECT_EQ(*SigningKey::from_der(da)->to_der(), da);
  std::string pem = *a.to_pem();
  EXPECT_EQ(*SigningKey::from_pem(pem)->to_pem(), pem);
  EXPECT_EQ(pem.find('\r'), std::string::npos);
  // Empty DER fails as KeyDecode, whose text starts with a fixed prefix.
  auto bad = SigningKey::from_der({});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().get_if<CsrError::KeyDecode>(), nullptr);
  EXPECT_EQ(bad.error().to_string().rfind("failed to decode signing key: ", 0), 0u);
}

// The openssl command line, as an independent reader of our requests.
int run(const std::string& cmd) { return std::system(cmd.c_str()); }

TEST(CsrRequest, OpenSslVerifiesAuthoritySettings) {
  // Skips the test when the openssl command does not run.
  if (run("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not available";
  SigningKey key = SigningKey::generate();
  const std::string dir = ::testing::TempDir();
  for (const char* name : {"csr-config-example-AR-VAT-Group.properties", "csr-config-example-AR.properties",
                           "csr-config-example-EN-VAT-group.properties", "csr-config-example-EN.properties"}) {
    auto p = parse_csr_config_file(kFixtures + name);
    ASSERT_TRUE(p);
    for (auto env : {config::Environment::DeveloperPortal, config::Environment::Simulation, config::Environment::Core}) {
      SCOPED_TRACE(std::string(name) + " " + std::string(config::certificate_template_name(env)));
      auto csr = build_csr(*p, key, env);
      ASSERT_TRUE(csr);
      // Building again from the same inputs must give the same DER.
      EXPECT_EQ(der_of(*build_csr(*p, key, env)), der_of(*csr));
      const std::string pem_path = dir + "zq_req.pem", text_path = dir + "zq_req.txt";
      {
        std::ofstream f(pem_path, std::ios::binary);
        f << *csr->to_pem();
      }
      // -verify makes openssl exit nonzero if the signature does not check out. Both output
      // streams go into the text file checked below.
      ASSERT_EQ(run("openssl req -in " + pem_path + " -verify -noout -text -nameopt utf8 > " + text_path + " 2>&1"), 0);
      std::ifstream in(text_path);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find(std::string(config::certificate_template_name(env))), std::string::npos) << text;
      EXPECT_NE(text.find("C=SA"), std::string::npos) << text;
      EXPECT_NE(text.find("title=1100"), std::string::npos) << text;
      EXPECT_NE(text.find("secp256k1"), std::string::npos) << text;
      // The same file names in TempDir are reused by every iteration, so each pass removes its
      // files.
      std::remove(pem_path.c_str());
      std::remove(text_path.c_str());
    }
  }
}

}  // namespace
}  // namespace zerqana::csr

namespace zerqana::csr {
namespace {

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keys made by OpenSSL read back and re-encode byte for byte; ours are read by OpenSSL.
TEST(SigningKeyTest, OpenSslInterop) {
  if (run("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not available";
  const std::string dir = ::testing::TempDir();
  const std::string der_path = dir + "zq_k1.der", pem_path = dir + "zq_k1.pem", out = dir + "zq_k1.out";
  // Generates a secp256k1 key and converts it to unencrypted PKCS#8 DER.
  ASSERT_EQ(run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 2>/dev/null | "
                "openssl pkcs8 -topk8 -nocrypt -outform DER -out " + der_path + " 2>/dev/null"),
            0);
  std::string theirs = read_file(der_path);
  auto key = SigningKey::from_der(std::vector<std::uint8_t>(theirs.begin(), theirs.end()));
  ASSERT_TRUE(key) << key.error().to_string();
  auto ours = *key->to_der();
  // Our encoding must equal OpenSSL's byte for byte.
  EXPECT_EQ(std::string(ours.begin(), ours.end()), theirs);

  SigningKey fresh = SigningKey::generate();
  {
    std::ofstream f(pem_path, std::ios::binary);
    f << *fresh.to_pem();
  }
  // OpenSSL must read our PEM and name the curve.
  EXPECT_EQ(run("openssl pkey -in " + pem_path + " -noout -text > " + out + " 2>&1"), 0);
  EXPECT_NE(read_file(out).find("secp256k1"), std::string::npos);
  auto fresh_der = *fresh.to_der();
  {
    std::ofstream f(der_path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(fresh_der.data()), static_cast<std::streamsize>(fresh_der.size()));
  }
  EXPECT_EQ(run("openssl pkey -inform DER -in " + der_path + " -noout > /dev/null 2>&1"), 0);

  // Another curve, and a SEC 1 "EC PRIVATE KEY" block, are refused.
  ASSERT_EQ(run("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + pem_path + " 2>/dev/null"), 0);
  auto p256 = SigningKey::from_pem(read_file(pem_path));
  ASSERT_FALSE(p256);
  EXPECT_NE(p256.error().get_if<CsrError::KeyDecode>(), nullptr);
  // openssl ec writes the key back as a SEC 1 "EC PRIVATE KEY" block, which must also be refused.
  ASSERT_EQ(run("openssl ec -in " + pem_path + " -out " + out + " 2>/dev/null"), 0);
  auto sec1 = SigningKey::from_pem(read_file(out));
  ASSERT_FALSE(sec1);
  EXPECT_NE(sec1.error().get_if<CsrError::KeyDecode>(), nullptr);
  for (const std::string& p : {der_path, pem_path, out}) std::remove(p.c_str());
}

}  // namespace
}  // namespace zerqana::csr

namespace zerqana::csr {
namespace {

namespace der = crypto::der;

// A request with an empty subject (or `subject`, a complete Name), no key bits and
// attributes of type 1.2.3, one per list, each SET holding its `values` (complete DER
// values) in the order given.
Bytes request_with_attributes(const std::vector<std::vector<Bytes>>& attribute_values, const Bytes& subject = {0x30, 0x00}) {
  // The request is SEQUENCE{info, algorithm, empty BIT STRING}. info holds INTEGER 0, the subject,
  // an SPKI with no key bits, and [0] with the attributes. The values are concatenated unsorted,
  // so tests can feed sets out of DER order.
  const Bytes oid = {0x2A, 0x03};  // 1.2.3
  Bytes all;
  for (const std::vector<Bytes>& values : attribute_values) {
    Bytes set_content;
    for (const Bytes& v : values) set_content.insert(set_content.end(), v.begin(), v.end());
    Bytes attribute = der::tlv(der::tag::kOid, oid);
    Bytes set = der::tlv(der::tag::kSet, set_content);
    attribute.insert(attribute.end(), set.begin(), set.end());
    Bytes one = der::tlv(der::tag::kSequence, attribute);
    all.insert(all.end(), one.begin(), one.end());
  }
  Bytes attributes = der::tlv(der::tag::context_constructed(0), all);
  Bytes alg = der::tlv(der::tag::kSequence, der::tlv(der::tag::kOid, oid));
  Bytes spki = alg;
  // A BIT STRING with zero unused bits and no data.
  const Bytes empty_bits = {0x03, 0x01, 0x00};
  spki.insert(spki.end(), empty_bits.begin(), empty_bits.end());
  Bytes info = {0x02, 0x01, 0x00};
  info.insert(info.end(), subject.begin(), subject.end());
  Bytes spki_seq = der::tlv(der::tag::kSequence, spki);
  info.insert(info.end(), spki_seq.begin(), spki_seq.end());
  info.insert(info.end(), attributes.begin(), attributes.end());
  Bytes request = der::tlv(der::tag::kSequence, info);
  request.insert(request.end(), alg.begin(), alg.end());
  request.insert(request.end(), empty_bits.begin(), empty_bits.end());
  return der::tlv(der::tag::kSequence, request);
}

Bytes request_with_attribute_values(const std::vector<Bytes>& values) { return request_with_attributes({values}); }

// A four-byte INTEGER whose first byte has 0x10 set, so it is positive and minimal. For n below
// 2^24 every value is six bytes long, so byte order equals numeric order.
Bytes integer_value(std::uint32_t n) {
  return {0x02, 0x04, static_cast<std::uint8_t>(0x10 | (n >> 24)), static_cast<std::uint8_t>(n >> 16),
          static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

TEST(CsrRequest, SetsAreSortedAndDuplicatesRefused) {
  // Values out of order come back in DER order; a repeated value is refused.
  std::vector<Bytes> values = {integer_value(3), integer_value(1), integer_value(2)};
  auto csr = Csr::from_der(request_with_attribute_values(values));
  ASSERT_TRUE(csr) << csr.error().to_string();
  // The values come back sorted, and to_der writes the sorted form.
  EXPECT_EQ(csr->extension_values_der(), (std::vector<Bytes>{integer_value(1), integer_value(2), integer_value(3)}));
  EXPECT_EQ(*csr->to_der(), request_with_attribute_values({integer_value(1), integer_value(2), integer_value(3)}));
  values.push_back(integer_value(1));
  auto duplicate = Csr::from_der(request_with_attribute_values(values));
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error().get_if<CsrError::DerEncoding>()->context, "certificate request (DER)");

  // Attributes are ordered by their encodings once their own value sets are in DER order;
  // two that differ only in the order of their values are the same attribute.
  const Bytes one = {0x02, 0x01, 0x01}, two = {0x02, 0x01, 0x02}, three = {0x02, 0x01, 0x03};
  // Sorting each set gives {1,2} and {1,3}. Ordering the attributes by encoding then yields 1, 2,
  // 1, 3.
  auto ordered = Csr::from_der(request_with_attributes({{two, one}, {one, three}}));
  ASSERT_TRUE(ordered) << ordered.error().to_string();
  EXPECT_EQ(ordered->extension_values_der(), (std::vector<Bytes>{one, two, one, three}));
  // {2,1} and {1,2} both sort to {1,2}, so the two attributes are duplicates.
  EXPECT_FALSE(Csr::from_der(request_with_attributes({{two, one}, {one, two}})));

  // A large set reads in one sort, not one comparison per pair of elements.
  values.clear();
  // 7919 shares no factor with 100,000 (it is odd and does not end in 0 or 5). The values are
  // therefore a shuffled permutation of 0..99,999 with no duplicates.
  for (std::uint32_t n = 0; n < 100'000; ++n) values.push_back(integer_value(n * 7919u % 100'000u));
  auto large = Csr::from_der(request_with_attribute_values(values));
  ASSERT_TRUE(large) << large.error().to_string();
  EXPECT_EQ(large->extension_values_der().size(), values.size());
}

// A value of any type may stand in a name or an attribute, one with a tag number above 30
// too: read, shown and written back as it came.
TEST(CsrRequest, HighTagNumbersInValues) {
  // 9F 20 is the high-tag-number form: context class, primitive, tag number 32.
  const Bytes high = {0x9F, 0x20, 0x01, 0x41};  // [32] primitive, "A"
  const Bytes cn = {0x06, 0x03, 0x55, 0x04, 0x03};
  Bytes pair = cn;
  pair.insert(pair.end(), high.begin(), high.end());
  const Bytes subject = der::tlv(der::tag::kSequence, der::tlv(der::tag::kSet, der::tlv(der::tag::kSequence, pair)));
  const Bytes der = request_with_attributes({{integer_value(1), high}}, subject);
  auto csr = Csr::from_der(der);
  ASSERT_TRUE(csr) << csr.error().to_string();
  EXPECT_EQ(*csr->to_der(), der);
  EXPECT_EQ(csr->extension_values_der(), (std::vector<Bytes>{integer_value(1), high}));
  // A value that is not a string type is shown as # plus the hex of its DER.
  EXPECT_EQ(csr->subject_string(), "2.5.4.3=#9f200141");
}

TEST(CsrRequest, EveryReadableRequestReEncodes) {
  // Outer content exactly at the reader's length limit: the whole encoding is a few bytes
  // longer, and still re-encodes to the same bytes.
  auto with_octets = [](std::size_t n) {
    // An OCTET STRING with a three-byte long-form length, good for n below 2^24.
    Bytes value = {0x04, 0x83, static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                   static_cast<std::uint8_t>(n)};
    value.resize(value.size() + n, 0x41);
    return request_with_attribute_values({value});
  };
  // Subtracts the tag, the first length octet and the long-form length octets it announces.
  auto outer_content = [](const Bytes& d) { return d.size() - 2 - (d[1] & 0x7F); };
  std::size_t n = der::kMaxLength - 200;
  // The overhead stays the same while the count of length octets stays the same, so adding the
  // shortfall hits the limit exactly. Example: if the first try gave kMaxLength - 50, n grows by
  // 50.
  n += der::kMaxLength - outer_content(with_octets(n));
  Bytes der = with_octets(n);
  ASSERT_EQ(outer_content(der), der::kMaxLength);
  auto csr = Csr::from_der(der);
  ASSERT_TRUE(csr) << csr.error().to_string();
  auto again = csr->to_der();
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(*again, der);
}

}  // namespace
}  // namespace zerqana::csr

namespace zerqana::csr {
namespace {

// Makes getrandom(2) fail with ENOSYS in this process, as on a kernel without it.
bool hide_getrandom() {
  // Loads the syscall number. For getrandom it returns ENOSYS as errno; every other call is
  // allowed.
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // no_new_privs lets an unprivileged process install the filter. The filter cannot be removed
  // afterwards, so only the forked child installs it.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(SigningKeyTest, GeneratesWithoutTheGetrandomCall) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 2 means the filter could not be installed, and the parent turns that into a skip.
    if (!hide_getrandom()) _exit(2);
    unsigned char probe;
    // Checks the filter really took effect before generating keys.
    if (syscall(SYS_getrandom, &probe, 1, 0) != -1 || errno != ENOSYS) _exit(3);
    try {
      auto a = *SigningKey::generate().to_der();
      auto b = *SigningKey::generate().to_der();
      // _exit skips the test runner's exit handlers in the child. Both keys must be the full size
      // and differ.
      _exit(a.size() == kSigningKeyDerBytes && a != b ? 0 : 4);
    } catch (...) {
      _exit(5);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Any exit code other than 0 and 2 fails: 3 means the filter had no effect, 4 a wrong key, and 5
  // an exception.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "seccomp filters not available";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zerqana::csr

namespace zerqana::csr {
namespace {

TEST(CsrRequest, SettingsBuildTheRequest) {
  CsrProperties settings = props();
  SigningKey key = fixed_key();
  auto built = settings.build(key, config::Environment::Simulation);
  ASSERT_TRUE(built);
  // settings.build must give exactly the request that build_csr gives for the same key and
  // environment.
  EXPECT_EQ(*built->to_der(), der_of(*build_csr(settings, key, config::Environment::Simulation)));
}

}  // namespace
}  // namespace zerqana::csr
