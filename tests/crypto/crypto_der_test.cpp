// The strict DER reader: every BER form it must refuse, and the writer's minimal forms.
#include <gtest/gtest.h>

#include "crypto/der.h"
#include "crypto/sha256.h"
#include "support/crypto_test_util.h"

namespace zerqana::crypto::der {
namespace {

using testing::from_hex;

// Each case gives the error kind and the offset of the octet where the reader reports it.
TEST(DerReader, RefusedForms) {
  using K = DerError::Kind;
  struct Case {
    const char* hex;
    K kind;
    std::size_t offset;
  };
  // Length faults are reported at the first length octet (1) and tag faults at the identifier (0).
  // Truncation is reported where the missing octets begin: "30" ends at 1, and "3004020101"
  // declares four content octets but has three from offset 2.
  const Case cases[] = {
      {"", K::Truncated, 0},
      {"30", K::Truncated, 1},
      {"3004020101", K::Truncated, 2},
      {"3080020101" "0000", K::IndefiniteLength, 1},
      {"30810102", K::NonMinimalLength, 1},          // long form for a length below 128
      {"3082000102", K::NonMinimalLength, 1},        // leading zero length octet
      {"3085010000000000", K::LengthTooLarge, 1},
      {"1f0100", K::HighTagNumber, 0},           // tag number 1 in the high form
      {"9f1e0100", K::HighTagNumber, 0},         // 30, the last one the short form writes
      {"9f801f0100", K::HighTagNumber, 0},       // a leading zero group
      {"9f8180808001" "00", K::HighTagNumber, 0},  // six identifier octets
      {"9f", K::Truncated, 1},
      {"9f81", K::Truncated, 2},
      {"9f20", K::Truncated, 2},                 // no length
      {"9f2084010000010000", K::LengthTooLarge, 2},  // the length after both identifier octets
      {"2c040c026162", K::ConstructedString, 0},  // UTF8String in two pieces
      {"2400", K::ConstructedString, 0},          // OCTET STRING
      {"2300", K::ConstructedString, 0},          // BIT STRING
      {"3600", K::ConstructedString, 0},          // IA5String
      {"3700", K::ConstructedString, 0},          // UTCTime
      {"3e00", K::ConstructedString, 0},          // BMPString
  };
  for (const auto& c : cases) {
    const auto r_bytes = from_hex(c.hex);
    Reader r(r_bytes);
    auto t = r.read_any();
    ASSERT_FALSE(t.ok()) << c.hex;
    EXPECT_EQ(t.error().kind, c.kind) << c.hex;
    EXPECT_EQ(t.error().offset, c.offset) << c.hex;
  }
  // Constructed by definition, or not a string: read as they are.
  for (const char* hex : {"3000", "3100", "2800", "2b00", "3d00", "a0020500", "6000", "0c026162"}) {
    const auto r_bytes = from_hex(hex);
    Reader r(r_bytes);
    EXPECT_TRUE(r.read_any().ok()) << hex;
  }
}

// Tag numbers above 30 take more identifier octets; such a value is read whole, and written
// back the same.
TEST(DerReader, HighTagNumbers) {
  struct Case {
    const char* hex;
    std::size_t identifier_octets;
  };
  // Tag number 31, the first that needs the high form, takes two identifier octets ("1f1f"). Each
  // extra 7-bit group adds one, up to five in "5f87ffff7f".
  for (const Case c : {Case{"1f1f00", 2}, Case{"9f200141", 2}, Case{"bf8100020500", 3}, Case{"5f87ffff7f00", 5}}) {
    const auto bytes = from_hex(c.hex);
    Reader r(bytes);
    auto t = r.read_any();
    ASSERT_TRUE(t.ok()) << c.hex << " " << t.error().debug();
    EXPECT_TRUE(r.at_end()) << c.hex;
    // tag holds only the first identifier octet, while identifier holds all of them and raw holds
    // the whole encoding.
    EXPECT_EQ(t->tag, bytes[0]) << c.hex;
    EXPECT_EQ(t->identifier.octets().size(), c.identifier_octets) << c.hex;
    EXPECT_EQ(t->raw.size(), bytes.size()) << c.hex;
    // Rebuilding from identifier and content must give back the input byte for byte, so the high
    // tag number survives a round trip.
    EXPECT_EQ(tlv(t->identifier, t->content), bytes) << c.hex;
  }
}

TEST(DerReader, TypedValues) {
  // Integers must be minimal two's complement. A leading 00 is kept only to clear a set sign bit
  // ("0080"), and a leading ff only before a clear one ("ff7f"). "0001" and "ff80" are refused,
  // and so is empty content.
  const std::pair<const char*, bool> integers[] = {
      {"020100", true}, {"02017f", true}, {"02020080", true}, {"0201ff", true}, {"0202ff7f", true},
      {"0200", false},  {"02020001", false}, {"0202ff80", false},
  };
  for (auto [hex, ok] : integers) {
    const auto r_bytes = from_hex(hex);
    Reader r(r_bytes);
    EXPECT_EQ(r.read_integer().ok(), ok) << hex;
  }
  // Booleans take exactly one content octet, and only 00 or ff.
  const std::pair<const char*, bool> booleans[] = {{"0101ff", true}, {"010100", true}, {"010101", false}, {"0102ffff", false}};
  for (auto [hex, ok] : booleans) {
    const auto r_bytes = from_hex(hex);
    Reader r(r_bytes);
    EXPECT_EQ(r.read_boolean().ok(), ok) << hex;
  }
  // The first content octet counts unused trailing bits, which must be 0 to 7 and 0 when no data
  // follows. The unused bits themselves must be zero.
  const std::pair<const char*, bool> bit_strings[] = {
      {"030100", true}, {"03020780", true}, {"03020100", true},
      {"0300", false},  {"030101", false},  {"03020801", false}, {"03020181", false},  // padding bit set
  };
  for (auto [hex, ok] : bit_strings) {
    const auto r_bytes = from_hex(hex);
    Reader r(r_bytes);
    EXPECT_EQ(r.read_bit_string().ok(), ok) << hex;
  }
  // Refused: an empty OID, one whose last octet still has its continuation bit (86), and a
  // subidentifier padded with a leading 0x80.
  const std::pair<const char*, bool> oids[] = {
      {"06072a8648ce3d0201", true}, {"0600", false}, {"06022a86", false}, {"0603802a01", false},
  };
  for (auto [hex, ok] : oids) {
    const auto r_bytes = from_hex(hex);
    Reader r(r_bytes);
    EXPECT_EQ(r.read_oid().ok(), ok) << hex;
  }
  EXPECT_EQ(oid_to_dotted(from_hex("2a8648ce3d0201")), "1.2.840.10045.2.1");
  EXPECT_EQ(oid_to_dotted(from_hex("0992268993f22c640119")), "0.9.2342.19200300.100.1.25");
  // Arcs beyond 64 bits (UUID arcs under 2.25 are 128), in either subidentifier.
  const std::pair<const char*, const char*> wide[] = {
      {"6983f09da7ebcfdee0c7a1a7b2c0948cc8f9d776", "2.25.329800735698586629295641978511506172918"},
      {"2a81ffffffffffffffff7f", "1.2.18446744073709551615"},
      {"2a82808080808080808000", "1.2.18446744073709551616"},
      {"818080808080808080805005", "2.1180591620717411303424.5"},
      {"81ffffffffffffffff7f", "2.18446744073709551535"},
      {"82808080808080808000", "2.18446744073709551536"},
      {"2b060104019080808080808080808080808080808080808080808080808080808000",
       "1.3.6.1.4.1.1606938044258990275541962092341162602522202993782792835301376"},
  };
  for (auto [hex, dotted] : wide) EXPECT_EQ(oid_to_dotted(from_hex(hex)), dotted) << hex;
  // 448 bits are written, one more octet of arc is not (a request may hold megabytes of it).
  EXPECT_EQ(oid_to_dotted(from_hex("2a" + std::string(63 * 2, 'f') + "7f")),
            "1.2." + unsigned_decimal(from_hex("00" + std::string(110, 'f') + "ff")));
  // One more continuation octet makes a 455-bit arc, past the 448-bit limit, and the whole OID
  // turns into the text "invalid".
  EXPECT_EQ(oid_to_dotted(from_hex("2a" + std::string(64 * 2, 'f') + "7f")), "invalid");
  const auto null_ok_bytes = from_hex("0500");
  Reader null_ok(null_ok_bytes);
  EXPECT_TRUE(null_ok.read_null().ok());
  // NULL must have zero-length content, so one content octet is refused.
  const auto null_bad_bytes = from_hex("050100");
  Reader null_bad(null_bad_bytes);
  EXPECT_FALSE(null_bad.read_null().ok());
}

TEST(DerReader, NestedOffsetsAndTrailingData) {
  // A SEQUENCE of length 5 holds an INTEGER and a NULL, followed by one stray octet at offset 7.
  const auto top_bytes = from_hex("3005" "020101" "0500" "00");
  Reader top(top_bytes);
  auto seq = top.enter(tag::kSequence);
  ASSERT_TRUE(seq.ok());
  // The nested reader's offsets stay absolute in the top buffer: its content starts at 2, and the
  // NULL read in place of an INTEGER is reported at 5.
  EXPECT_EQ(seq->offset(), 2u);
  ASSERT_TRUE(seq->read_integer().ok());
  auto wrong = seq->read(tag::kInteger);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().to_string(), "unexpected tag 0x05 (expected 0x02) at offset 5");
  // The sequence was entered in full, but the octet after it was never read, so finish refuses at
  // offset 7.
  auto f = top.finish();
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().debug(), "DerError { kind: TrailingData, offset: 7 }");
}

TEST(DerWriter, MinimalForms) {
  std::vector<std::uint8_t> out;
  // Leading zeros are stripped down to one 00 for zero, and one 00 is kept before 0x80 so the
  // value stays positive.
  append_unsigned_integer(out, from_hex("000000"));
  append_unsigned_integer(out, from_hex("0080"));
  append_unsigned_integer(out, from_hex("7f"));
  EXPECT_EQ(to_hex(out), "020100" "02020080" "02017f");
  // Lengths from 128 take the long form with the fewest octets: 200 is 81 c8 and 300 is 82 01 2c.
  // Lengths up to 127, such as 127, keep the single short-form octet 7f.
  EXPECT_EQ(to_hex(tlv(tag::kOctetString, std::vector<std::uint8_t>(200, 0))).substr(0, 8), "0481c800");
  EXPECT_EQ(to_hex(tlv(tag::kOctetString, std::vector<std::uint8_t>(300, 0))).substr(0, 10), "0482012c00");
  EXPECT_EQ(to_hex(tlv(tag::kOctetString, std::vector<std::uint8_t>(127, 0))).substr(0, 6), "047f00");
}

}  // namespace
}  // namespace zerqana::crypto::der
