// Certificates, names, PEM, public keys and PKCS#8 keys, on the authority's test material and
// on hand-made edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "crypto/base64.h"
#include "crypto/der.h"
#include "crypto/distinguished_name.h"
#include "crypto/ec_public_key.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/pem.h"
#include "crypto/pkcs8.h"
#include "crypto/secp256k1.h"
#include "crypto/sha256.h"
#include "crypto/x509.h"
#include "support/crypto_test_util.h"

namespace zerqana::crypto {
namespace {

using testing::from_hex;
using testing::read_fixture;

// Reads the certificate fixture and strips its PEM armour under the certificate label. On a
// decoding failure it throws with the decoder's message, so a damaged fixture stops the calling
// test at once instead of handing it empty bytes. Every test below that needs the certificate's
// DER comes through here.
std::vector<std::uint8_t> cert_der() {
  auto der = pem_decode(read_fixture("certs/cert.pem"), kPemCertificateLabel);
  if (!der) throw std::runtime_error(der.error().message);
  return *der;
}

// Parses the fixture and checks each field against known values. The subject comes back as Name
// bytes, so it goes through parse_name, while the issuer is already a parsed name.
TEST(Certificate, AuthorityTestCertificate) {
  const auto der = cert_der();
  auto cert = Certificate::from_der(der);
  ASSERT_TRUE(cert.ok()) << cert.error().debug;
  // The four-iterator form of std::equal also compares lengths, so the stored DER must be exactly
  // the input: neither a prefix of it nor longer than it.
  EXPECT_TRUE(std::equal(cert->der().begin(), cert->der().end(), der.begin(), der.end()));
  // The version field holds 2 for an X.509 v3 certificate.
  EXPECT_EQ(cert->version(), 2);
  EXPECT_EQ(unsigned_decimal(cert->serial()), "379112742831380471835263969587287663520528387");
  EXPECT_EQ(rfc4514(cert->issuer_name()), "CN=PRZEINVOICESCA4-CA,DC=extgazt,DC=gov,DC=local");
  // The two issuer forms differ only in the space that issuer_text puts after each separating
  // comma.
  EXPECT_EQ(issuer_text(cert->issuer_name()), "CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local");
  auto subject = parse_name(cert->subject());
  ASSERT_TRUE(subject);
  EXPECT_EQ(rfc4514(*subject), "CN=TST-886431145-399999999900003,OU=Riyadh Branch,O=Maximum Speed Tech Supply LTD,C=SA");
  // The signature BIT STRING must have no unused bits, and its bytes must parse as a DER ECDSA
  // signature.
  EXPECT_EQ(cert->signature_value().unused_bits, 0);
  EXPECT_TRUE(decode_der_signature(cert->signature_value().bytes).ok());
  // A decode-then-encode round trip through the secp256k1 SPKI codec. It has a fixed size and
  // gives back the certificate's bytes exactly, so the certificate uses the same layout the
  // encoder writes.
  auto q = decode_secp256k1_spki(cert->subject_public_key_info());
  ASSERT_TRUE(q.ok()) << q.error().message;
  EXPECT_EQ(encode_secp256k1_spki(*q).size(), kSecp256k1SpkiBytes);
  EXPECT_TRUE(std::ranges::equal(encode_secp256k1_spki(*q), cert->subject_public_key_info()));
}

TEST(Certificate, RefusesNonDerAndTrailingBytes) {
  const auto good = cert_der();
  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({});
  bad.push_back(good);
  bad.back().push_back(0x00);  // one extra byte
  // Dropping the last byte leaves the outer length claiming one byte more than the input holds.
  bad.push_back(std::vector<std::uint8_t>(good.begin(), good.end() - 1));  // truncated
  {
    // Outer length in long form with a leading zero octet (BER, not DER): 30 83 00 03 de ...
    std::vector<std::uint8_t> v = {0x30, 0x83, 0x00};
    // Skipping the original tag and the 0x82 length octet keeps its two length octets after the
    // new 0x83 and zero octet. The length value is unchanged and only its minimal encoding is
    // broken.
    v.insert(v.end(), good.begin() + 2, good.end());
    bad.push_back(v);
  }
  {
    std::vector<std::uint8_t> v = good;
    v[0] = 0x31;  // SET instead of SEQUENCE
    bad.push_back(v);
  }
  // The index is printed so that a failure names the rejected case.
  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_FALSE(Certificate::from_der(bad[i]).ok()) << "case " << i;
  }
  // bad[1] is the certificate with one extra byte. The reported offset is the first byte past the
  // certificate: for a 990-byte certificate it would read 990.
  auto r = Certificate::from_der(bad[1]);
  EXPECT_EQ(r.error().debug, "Der(DerError { kind: TrailingData, offset: " + std::to_string(good.size()) + " })");
}

// unsigned_decimal reads the bytes as one big-endian unsigned number. Leading zero bytes add
// nothing, and empty input gives "0". A set high bit is not a sign, as the sixteen 0xff bytes
// giving 2^128 - 1 show. Example: "0100" is 1*256 = 256.
TEST(Certificate, SerialDecimal) {
  const std::pair<const char*, const char*> cases[] = {
      {"00ff", "255"}, {"00", "0"}, {"0100", "256"}, {"", "0"}, {"000000", "0"},
      {"ffffffffffffffffffffffffffffffff", "340282366920938463463374607431768211455"},
      {"0100000000", "4294967296"}, {"010000000000000000", "18446744073709551616"},
      {"3b9aca00", "1000000000"}, {"0de0b6b3a7640000", "1000000000000000000"}, {"ffffffffff", "1099511627775"},
      {"1249ad2594c37ceb0b2784c4ce0bf38ace408e211a7caab24308a82e8f10000000000000000000000000",
       "10000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"},
      {"01ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
       "ffffffffffffffffffffff",
       "6864797660130609714981900799081393217269435300143305409394463459185543183397656052122559640661454554977296"
       "311391480858037121987999716643812574028291115057151"},
  };
  // On failure the hex input is printed to identify the case.
  for (auto [hex, dec] : cases) EXPECT_EQ(unsigned_decimal(from_hex(hex)), dec) << hex;
}

// Up to 64 bytes the conversion is the library's own, past them GMP's: both sides of the
// seam, with digit groups of nine that need their leading zeros.
TEST(Certificate, SerialDecimalAroundTheSmallIntegerBound) {
  // Thirty-two 0xff bytes written as 128 'f' characters would be 2^256 - 1. Here 128 'f'
  // characters make 64 bytes, which is 2^512 - 1, the largest value on the small side. "01"
  // followed by 128 zeros is 65 bytes, giving 2^512, the smallest value past the seam. The last
  // case is 65 bytes whose value is 1, which checks that leading zeros are dropped on the large
  // path too.
  const std::pair<std::string, const char*> cases[] = {
      {"a54dca182530bb1d6d132cded6237b2ed91e3f72", "943718239464189862387933933647828230474374725490"},
      {"1fcb1971174494d6493c9d5c3460be31201e69fedaa0eee8b9997f5c7c2999fdafe593253cd654af4dfad71427a0aeb3fee9232f"
       "8af2211f9ee491c5b10bec",
       "65045047542430206448179981728379776011966000114287808624665603916259008578437573088376817981903385234799"
       "90063432056332136782209230074554180138049801196"},
      {"b5563bfc1e6f93427ecbc8fe2955e5cd8e46dc8ed4b7c2764d2a5a4d767706f85d8690024ad6bda3401be9c8cbccc935f6cd1f61"
       "226ae15338ae1a34004d33ba",
       "94973816129265519648451417329971932059771759641631421457503443346362727711909099722901494379250381100226"
       "12667845975169529855175300191477534968082533790650"},
      {std::string(128, 'f'),
       "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874298166903427690"
       "031858186486050853753882811946569946433649006084095"},
      {"01" + std::string(128, '0'),
       "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874298166903427690"
       "031858186486050853753882811946569946433649006084096"},
      {"0d246ac04c81b1baf23e3bf9eef5f79f2b4934af87f5520b69b94b0d982e85bb55b672a872637acd7466fcb60e0e8ff18463b0e4"
       "b2ba29703474f064ac68f700f5",
       "17620881597119842153396783013809609862071285699927893679801142115591921656057028433924239427615935429595"
       "4353258772201210064594919483190967980740800264208629"},
      {"00" + std::string(126, '0') + "01", "1"},
  };
  // The failure message gives the input length in bytes (hex characters / 2), which tells which
  // side of the seam failed.
  for (const auto& [hex, dec] : cases) EXPECT_EQ(unsigned_decimal(from_hex(hex)), dec) << hex.size() / 2;
}

// A serial may run to the DER bound of 16 MiB; 1 MiB of ones (2^8388608 - 1) has 2,525,223
// digits. Schoolbook division took minutes at this length and hours at the bound.
TEST(CryptoX509, SerialOfOneMebibyteInDecimal) {
  // 1 << 20 bytes of 0xff is 2^(8 * 1048576) - 1.
  const std::vector<std::uint8_t> ones(std::size_t{1} << 20, 0xff);
  const std::string digits = unsigned_decimal(ones);
  // ASSERT rather than EXPECT, because the substr calls below would throw on a string shorter than
  // 18 characters.
  ASSERT_EQ(digits.size(), 2525223u);
  EXPECT_EQ(digits.substr(0, 20), "42644874235595278724");
  // The last 18 digits test the low-order digit groups, whose leading zeros are easiest to lose.
  EXPECT_EQ(digits.substr(digits.size() - 18), "551374411818336255");
}

// A Name built from (oid, tag, value) triples, one RDN each, unless `multi` joins them.
std::vector<std::uint8_t> name_of(const std::vector<std::tuple<std::vector<std::uint8_t>, std::uint8_t, std::string>>& atvs,
                                  bool multi = false) {
  // rdns collects the finished SET-wrapped RDNs. one_set gathers bare AttributeTypeAndValue
  // sequences only when multi is set.
  std::vector<std::uint8_t> rdns;
  std::vector<std::uint8_t> one_set;
  // Each triple becomes SEQUENCE{OID, value}, with the caller's tag around the raw value bytes.
  // The tag and content are never checked against each other, so tests can build values that are
  // not text for their type.
  for (const auto& [oid, tag, value] : atvs) {
    std::vector<std::uint8_t> atv;
    der::append_tlv(atv, der::tag::kOid, oid);
    der::append_tlv(atv, tag, testing::bytes_of(value));
    auto seq = der::tlv(der::tag::kSequence, atv);
    // With multi, all pairs go into one SET in the order given; nothing here sorts them.
    if (multi) {
      one_set.insert(one_set.end(), seq.begin(), seq.end());
    } else {
      der::append_tlv(rdns, der::tag::kSet, seq);
    }
  }
  // An empty list gives SEQUENCE{} (30 00) when multi is off, and a Name holding one empty SET
  // when it is on.
  if (multi) der::append_tlv(rdns, der::tag::kSet, one_set);
  return der::tlv(der::tag::kSequence, rdns);
}

const std::vector<std::uint8_t> kCn = {0x55, 0x04, 0x03};
const std::vector<std::uint8_t> kO = {0x55, 0x04, 0x0A};
const std::vector<std::uint8_t> kDc = {0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x19};
const std::vector<std::uint8_t> kSerialNumber = {0x55, 0x04, 0x05};

TEST(DistinguishedName, Rfc4514AndIssuerText) {
  struct Case {
    std::vector<std::uint8_t> name;
    const char* rfc4514;
    const char* issuer;
  };
  // rfc4514 writes the RDNs in reverse of their DER order, so local, test, CN comes out as
  // "CN=...,DC=test,DC=local". Special characters, a leading '#' and leading or trailing spaces
  // are escaped with a backslash, while control bytes become backslash plus two hex digits.
  // Non-ASCII UTF-8 passes through unescaped, and TeletexString bytes are read as Latin-1, so 0xE9
  // comes out as C3 A9. In the issuer form the escaped trailing space is cut, so it ends at the
  // backslash.
  const Case cases[] = {
      {name_of({{kDc, der::tag::kIa5String, "local"}, {kDc, der::tag::kIa5String, "test"},
                {kCn, der::tag::kUtf8String, "Issuing CA 1"}}),
       "CN=Issuing CA 1,DC=test,DC=local", "CN=Issuing CA 1, DC=test, DC=local"},
      // An escaped comma is cut too: the backslash stays, then ", ".
      {name_of({{kO, der::tag::kUtf8String, "Acme, Inc"}}), "O=Acme\\, Inc", "O=Acme\\, Inc"},
      {name_of({{kO, der::tag::kUtf8String, "Acme,Inc"}}), "O=Acme\\,Inc", "O=Acme\\, Inc"},
      {name_of({{kCn, der::tag::kUtf8String, "#a+b;c<d>e\"f\\g"}}), "CN=\\#a\\+b\\;c\\<d\\>e\\\"f\\\\g",
       "CN=\\#a\\+b\\;c\\<d\\>e\\\"f\\\\g"},
      {name_of({{kCn, der::tag::kUtf8String, " lead and trail "}}), "CN=\\ lead and trail\\ ",
       "CN=\\ lead and trail\\"},
      {name_of({{kCn, der::tag::kUtf8String, std::string("a\x01") + "\x7f" + "b"}}), "CN=a\\01\\7fb",
       "CN=a\\01\\7fb"},
      {name_of({{kCn, der::tag::kUtf8String, "\xd8\xb4\xd8\xb1\xd9\x83\xd8\xa9"}}),
       "CN=\xd8\xb4\xd8\xb1\xd9\x83\xd8\xa9", "CN=\xd8\xb4\xd8\xb1\xd9\x83\xd8\xa9"},
      {name_of({{kCn, der::tag::kTeletexString, "caf\xe9"}}), "CN=caf\xc3\xa9", "CN=caf\xc3\xa9"},
      // No registered short name: dotted OID and the hex of the value's DER.
      {name_of({{kSerialNumber, der::tag::kPrintableString, "123"}}), "2.5.4.5=#1303313233",
       "2.5.4.5=#1303313233"},
      // A registered name with a non-string value is written in hex form too.
      {name_of({{kCn, 0x1E, std::string("\0A", 2)}}), "2.5.4.3=#1e020041", "2.5.4.3=#1e020041"},
      {name_of({{kCn, der::tag::kUtf8String, "a"}, {kO, der::tag::kUtf8String, "b"}}, true), "CN=a+O=b",
       "CN=a+O=b"},
      {name_of({}), "", ""},
  };
  // The expected RFC 4514 text is printed to identify which case failed.
  for (const auto& c : cases) {
    auto n = parse_name(c.name);
    ASSERT_TRUE(n.ok()) << c.rfc4514;
    EXPECT_EQ(rfc4514(*n), c.rfc4514);
    EXPECT_EQ(issuer_text(*n), c.issuer);
  }
  // comma_space_form collapses the spaces around each comma into ", ". An empty component between
  // two commas becomes ", , ", and the three bytes after "C=3" are removed from the end.
  EXPECT_EQ(comma_space_form("A=1 ,  B=2,,C=3\xe3\x80\x80"), "A=1, B=2, , C=3");
}

// The cases are a lone UTF-8 lead byte, a '*' outside the PrintableString set, and non-ASCII bytes
// in an IA5String. They are followed by a Name holding one empty SET and a valid Name with one
// byte after it.
TEST(DistinguishedName, RefusesMalformedValues) {
  EXPECT_FALSE(parse_name(name_of({{kCn, der::tag::kUtf8String, "\xc3"}})).ok());      // bad UTF-8
  EXPECT_FALSE(parse_name(name_of({{kCn, der::tag::kPrintableString, "a*b"}})).ok());  // not printable
  EXPECT_FALSE(parse_name(name_of({{kCn, der::tag::kIa5String, "\xc3\xa9"}})).ok());
  EXPECT_FALSE(parse_name(from_hex("30023100")).ok());  // empty RDN
  auto trailing = name_of({{kCn, der::tag::kUtf8String, "a"}});
  trailing.push_back(0);
  EXPECT_FALSE(parse_name(trailing).ok());
}

// The text reader and the writer of owned names (certificate requests): every name of the
// table in any case, its alias, dotted OIDs, both escape forms and the "#" DER form; the
// writer names every known type and falls back to the hex form for what is not text.
TEST(DistinguishedName, TextReaderAndRequestWriter) {
  auto name = parse_rfc4514("commonName=a\\,b,sn=\\53mith,SerialNumber=12,emailaddress=x@y,"
                            "2.5.4.12=Dr,2.5.4.3=#0c0163+O=\\ o");
  ASSERT_TRUE(name.ok()) << name.error();
  // DER order: the last RDN written first.
  ASSERT_EQ(name->size(), 6u);
  // The text's last RDN is element 0 and keeps its written order: CN, then O. The "#0c0163" form
  // decodes as tag 0C, length 1 and the byte 'c'. The escaped leading space of O survives as ' ',
  // 'o'.
  const AttributeTypeAndValue cn_and_o[] = {{{0x55, 0x04, 0x03}, der::tag::kUtf8String, {'c'}},
                                            {{0x55, 0x04, 0x0A}, der::tag::kUtf8String, {' ', 'o'}}};
  EXPECT_EQ((*name)[0], std::vector<AttributeTypeAndValue>(std::begin(cn_and_o), std::end(cn_and_o)));
  // A type given as a dotted OID gets a UTF8String value.
  EXPECT_EQ((*name)[1][0], (AttributeTypeAndValue{{0x55, 0x04, 0x0C}, der::tag::kUtf8String, {'D', 'r'}}));
  // emailaddress values get IA5String rather than UTF8String.
  EXPECT_EQ((*name)[2][0].value_tag, der::tag::kIa5String);
  // SerialNumber values get PrintableString.
  EXPECT_EQ((*name)[3][0], (AttributeTypeAndValue{{0x55, 0x04, 0x05}, der::tag::kPrintableString, {'1', '2'}}));
  EXPECT_EQ((*name)[4][0], (AttributeTypeAndValue{{0x55, 0x04, 0x04}, der::tag::kUtf8String, {'S', 'm', 'i', 't', 'h'}}));
  EXPECT_EQ((*name)[5][0], (AttributeTypeAndValue{{0x55, 0x04, 0x03}, der::tag::kUtf8String, {'a', ',', 'b'}}));
  // Known names print every keyword in the table in upper case. Reversing the DER order again
  // gives the RDNs in the order they were written.
  EXPECT_EQ(rfc4514(*name, Rfc4514Names::Known),
            "CN=a\\,b,SN=Smith,SERIALNUMBER=12,EMAILADDRESS=x@y,TITLE=Dr,CN=c+O=\\ o");

  // Registered names only: the others in the hex form of their DER.
  EXPECT_EQ(rfc4514(*name, Rfc4514Names::Registered),
            "CN=a\\,b,2.5.4.4=#0c05536d697468,2.5.4.5=#13023132,1.2.840.113549.1.9.1=#1603784079,"
            "2.5.4.12=#0c024472,CN=c+O=\\ o");

  // Not text for its type: hex form; TeletexString as Latin-1; an unknown type by its OID.
  const OwnedName odd = {{{{0x55, 0x04, 0x05}, der::tag::kPrintableString, {'a', '*'}}},
                         {{{0x55, 0x04, 0x03}, der::tag::kTeletexString, {'c', 'a', 'f', 0xE9}}},
                         {{{0x55, 0x04, 0x03}, 0x1E, {0x00, 0x41}}},
                         {{{0x2A, 0x03}, der::tag::kUtf8String, {'z'}}}};
  // Output runs from the last RDN to the first. The unknown OID 2A 03 prints as 1.2.3 with hex
  // form. The 0x1E-tagged value prints in hex even under a known type. The Teletex value is
  // converted from Latin-1. The PrintableString holding '*' is not valid for its type, so even
  // serialNumber falls back to hex.
  EXPECT_EQ(rfc4514(odd, Rfc4514Names::Known), "1.2.3=#0c017a,2.5.4.3=#1e020041,CN=caf\xc3\xa9,2.5.4.5=#1302612a");

  // Every byte, ASCII included, becomes a backslash and two lowercase hex digits.
  EXPECT_EQ(escape_every_byte("a,\xff"), "\\61\\2c\\ff");
  // The escapes read back to the raw bytes, and 0xFF is kept in the UTF8String value without any
  // UTF-8 check.
  EXPECT_EQ(*parse_rfc4514("CN=" + escape_every_byte("a,\xff")),
            (OwnedName{{{{0x55, 0x04, 0x03}, der::tag::kUtf8String, {'a', ',', 0xFF}}}}));
  // Empty text parses to an empty name, not to an error.
  EXPECT_EQ(parse_rfc4514("").value(), OwnedName{});

  // Each text is paired with its exact error message. In the last case the DER form claims length
  // 1 but carries two content bytes, so the value is not a single DER value.
  const std::pair<const char*, const char*> refused[] = {
      {"CN", "attribute without '='"},
      {"nickname=x", "unknown attribute type 'nickname'"},
      {"CN=a\\q", "invalid escape sequence in attribute value"},
      {"CN=#0c0", "odd number of hex digits in attribute value"},
      {"CN=#0g", "invalid hex digit in attribute value"},
      {"CN=#0c016161", "attribute value is not one DER value"},
  };
  // Each text must fail, and with exactly its own message.
  for (const auto& [text, message] : refused) {
    auto r = parse_rfc4514(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

TEST(Pem, RoundTripAndLineEnds) {
  const auto der = cert_der();
  const std::string pem = read_fixture("certs/cert.pem");
  // The encoder's output equals the fixture byte for byte, so the fixture uses the encoder's line
  // width and LF endings, with a final LF.
  EXPECT_EQ(pem_encode(kPemCertificateLabel, der), pem);
  std::string crlf;
  // Puts a CR before every LF to make the CRLF copy.
  for (char c : pem) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto from_crlf = pem_decode(crlf, kPemCertificateLabel);
  ASSERT_TRUE(from_crlf.ok()) << from_crlf.error().message;
  EXPECT_EQ(*from_crlf, der);
  // CR alone ends a line too, and the three may be mixed.
  std::string cr = pem;
  std::replace(cr.begin(), cr.end(), '\n', '\r');
  std::string mixed = crlf;
  // The first CRLF becomes a lone CR and the last becomes a lone LF, so one text mixes all three
  // line ends.
  mixed.replace(mixed.find("\r\n"), 2, "\r");
  mixed.replace(mixed.rfind("\r\n"), 2, "\n");
  for (const std::string& text : {cr, mixed}) {
    auto decoded = pem_decode(text, kPemCertificateLabel);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(*decoded, der);
  }
  // The fixture ends in LF (see above), so dropping one character removes exactly the final line
  // end.
  auto no_final_eol = pem_decode(pem.substr(0, pem.size() - 1), kPemCertificateLabel);
  EXPECT_TRUE(no_final_eol.ok());
  // Exactly 64 bytes of DER -> two lines of body: 64 and 24 characters.
  std::vector<std::uint8_t> b48(48, 0xAB);
  // 48 bytes encode to exactly 64 base64 characters, one full body line. No empty or short line
  // follows it before the END boundary.
  const std::string p48 = pem_encode("X", b48);
  EXPECT_EQ(p48, "-----BEGIN X-----\n" + std::string(base64_encode(b48)) + "\n-----END X-----\n");
  EXPECT_EQ(*pem_decode(p48, "X"), b48);
}

TEST(Pem, StrictReadingRefuses) {
  const std::string pem = read_fixture("certs/cert.pem");
  // 65 characters from the start of the first body line: 64 base64 characters and the LF.
  const std::string body_line = pem.substr(pem.find('\n') + 1, 65);  // first body line and LF
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = pem;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", "missing PEM BEGIN line"},
      {"text before", "hello\n" + pem, "missing PEM BEGIN line"},
      {"wrong label", replace("BEGIN CERTIFICATE", "BEGIN X509 CERTIFICATE"),
       "unexpected PEM label \"X509 CERTIFICATE\", expected \"CERTIFICATE\""},
      {"END label differs", replace("END CERTIFICATE", "END CERTIFICATES"), "PEM END line does not match BEGIN line"},
      {"missing END", pem.substr(0, pem.find("-----END")), "missing PEM END line"},
      {"data after", pem + "\n", "data after PEM END line"},
      {"second block", pem + pem, "data after PEM END line"},
      {"short line inside", replace(body_line, body_line.substr(0, 60) + "\n" + body_line.substr(60)),
       "malformed PEM body at line 3"},
      {"long line", replace(body_line, body_line.substr(0, 64) + "QUFB" + "\n"), "malformed PEM body at line 2"},
      {"trailing space", replace(body_line, body_line.substr(0, 64) + " \n"), "malformed PEM body at line 2"},
      {"blank line", replace(body_line, body_line + "\n"), "malformed PEM body at line 3"},
      {"CR then CRLF: a blank line", replace(body_line, body_line.substr(0, 64) + "\r\r\n"),
       "malformed PEM body at line 3"},
      {"CR inside a line", replace(body_line, body_line.substr(0, 32) + "\r" + body_line.substr(32)),
       "malformed PEM body at line 3"},
      {"bad base64", replace(body_line, std::string(63, 'A') + "*\n"), "invalid PEM base64: InvalidEncoding"},
      {"spaces in boundary", replace("-----BEGIN CERTIFICATE-----", "----- BEGIN CERTIFICATE -----"),
       "missing PEM BEGIN line"},
  };
  // Each text must fail, with exactly its own message.
  for (const auto& c : cases) {
    auto r = pem_decode(c.text, kPemCertificateLabel);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.message) << c.name;
  }
}

TEST(Pkcs8, AuthorityKeyRoundTrip) {
  auto key = decode_pkcs8_pem(read_fixture("certs/key.pem"));
  ASSERT_TRUE(key.ok()) << key.error().reason;
  // Re-encodes the decoded key, which must give the fixed secp256k1 size.
  const SecureBytes der = encode_pkcs8(*key);
  ASSERT_EQ(der.size(), kPkcs8Secp256k1Bytes);
  // 30 81 84 is a SEQUENCE with one long-form length octet: 0x84 = 132 content bytes, 135 in all.
  // 02 01 00 is the version INTEGER 0.
  EXPECT_EQ(to_hex(std::span(der).first(6)), "308184020100");
  EXPECT_EQ(encode_pkcs8_pem(*key), read_fixture("certs/key.pem"));  // OpenSSL writes the same layout
  // Reading the encoder's own output and encoding it again gives the same bytes.
  auto again = decode_pkcs8(der);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(std::ranges::equal(encode_pkcs8(*again), der));
  // The certificate's public key is this key's point.
  auto cert = Certificate::from_der(cert_der());
  // Links the two fixtures: the point in the certificate's SPKI equals the point stored in the
  // key.
  EXPECT_EQ(*decode_secp256k1_spki(cert->subject_public_key_info()), key->point);
}

TEST(Pkcs8, RefusedKeys) {
  auto key = decode_pkcs8_pem(read_fixture("certs/key.pem"));
  ASSERT_TRUE(key.ok());
  const SecureBytes good = encode_pkcs8(*key);
  const std::string good_hex = to_hex(good);
  // Copies the good key and overwrites one byte at the given offset.
  const auto patch = [&](std::size_t at, std::uint8_t v) {
    std::vector<std::uint8_t> b(good.begin(), good.end());
    b[at] = v;
    return b;
  };
  // Offsets in the 135-byte layout: 5 version, 19..23 curve OID, 30 ECPrivateKey version,
  // 32 scalar length, 33..64 scalar, 70..134 public point.
  std::vector<std::uint8_t> other_point(good.begin(), good.end());
  // Offset 100 lies inside the public point, so flipping one bit there leaves bytes that are
  // expected to be refused as a point.
  other_point[100] ^= 1;
  std::vector<std::uint8_t> trailing(good.begin(), good.end());
  trailing.push_back(0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> der;
    const char* reason;
  };
  // The cases are a PKCS#8 version of 1 and a changed last byte of the curve OID. The others are
  // an inner ECPrivateKey version of 2, the corrupted point and one byte past the end. The
  // trailing-data offset is 135, the first byte after the key.
  const Case cases[] = {
      {"empty", {}, "empty key input"},
      {"version 1", patch(5, 1), "unsupported PKCS#8 version"},
      {"other curve", patch(23, 0x22), "key is not on the secp256k1 curve"},
      {"ECPrivateKey version 2", patch(30, 2), "unsupported ECPrivateKey version"},
      {"mismatched public key", other_point, "invalid public key"},
      {"trailing byte", trailing, "malformed key: trailing data at offset 135"},
  };
  for (const auto& c : cases) {
    auto r = decode_pkcs8(c.der);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().reason, c.reason) << c.name;
  }
  // Scalar 0 and n: refused, and the reason carries no key bytes.
  for (const std::string& scalar : {std::string(64, '0'), to_hex(kSecp256k1Order)}) {
    std::string hex = good_hex;
    hex.replace(2 * 33, 64, scalar);
    auto r = decode_pkcs8(from_hex(hex));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().reason, "private scalar is out of range");
  }
  // A correct key whose public key is another valid point.
  auto other = secp256k1::SecretScalar::from_bytes(from_hex(std::string(63, '0') + "2"));
  const auto q2 = secp256k1::public_point(*other);
  std::string hex = good_hex;
  // 130 hex characters at byte 70 replace the whole 65-byte uncompressed point.
  hex.replace(2 * 70, 130, to_hex(q2.uncompressed));
  auto r = decode_pkcs8(from_hex(hex));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().reason, "public key does not match the private scalar");

  // Another curve is refused by its OID, and a SEC 1 block is refused by its PEM label, whose
  // message comes back as the reason.
  auto p256 = decode_pkcs8_pem(read_fixture("certs/p256-key.pem"));
  ASSERT_FALSE(p256.ok());
  EXPECT_EQ(p256.error().reason, "key is not on the secp256k1 curve");
  auto sec1 = decode_pkcs8_pem(read_fixture("certs/key-sec1.pem"));
  ASSERT_FALSE(sec1.ok());
  EXPECT_EQ(sec1.error().reason, "unexpected PEM label \"EC PRIVATE KEY\", expected \"PRIVATE KEY\"");
}

TEST(Pkcs8, ReasonNeverCarriesKeyBytes) {
  auto key = decode_pkcs8_pem(read_fixture("certs/key.pem"));
  const SecureBytes good = encode_pkcs8(*key);
  const std::string scalar_hex = to_hex(key->scalar.bytes());
  // Shorten the scalar's OCTET STRING so the reader runs into the secret bytes as tags.
  for (std::uint8_t len = 0; len < 32; ++len) {
    // Setting the length octet at byte 32 below 32 leaves some scalar bytes to be read as the next
    // tags and lengths. That drives the decoder into error paths that see secret bytes.
    std::vector<std::uint8_t> b(good.begin(), good.end());
    b[32] = len;
    auto r = decode_pkcs8(b);
    ASSERT_FALSE(r.ok());
    // Steps through the scalar two hex characters at a time: 32 checks that no "0x" form of any
    // scalar byte appears in the debug text.
    for (std::size_t i = 0; i + 2 <= scalar_hex.size(); i += 2) {
      EXPECT_EQ(r.error().debug().find("0x" + scalar_hex.substr(i, 2)), std::string::npos) << r.error().debug();
    }
  }
}

TEST(PublicKey, RefusedSubjectPublicKeyInfos) {
  auto key = decode_pkcs8_pem(read_fixture("certs/key.pem"));
  // The SPKI encoded from the fixture key's point is the baseline for each patch.
  const auto good = encode_secp256k1_spki(key->point);
  const auto patch = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  EXPECT_TRUE(decode_secp256k1_spki(good).ok());
  // Offset 15 is inside the curve OID and offset 10 inside the algorithm OID. Offset 23 is the
  // point's format byte, and 87 is its last byte: the 65-byte point starts at 23.
  EXPECT_EQ(decode_secp256k1_spki(patch(15, 0x22)).error().message, "public key curve is not secp256k1");
  EXPECT_EQ(decode_secp256k1_spki(patch(10, 0x02)).error().message, "public key algorithm is not id-ecPublicKey");
  EXPECT_EQ(decode_secp256k1_spki(patch(23, 0x06)).error().message, "invalid secp256k1 public point");  // hybrid
  EXPECT_EQ(decode_secp256k1_spki(patch(87, good[87] ^ 1)).error().message, "invalid secp256k1 public point");
}

}  // namespace
}  // namespace zerqana::crypto
