// Strict base64 and SHA-256 primitives.
#include <gtest/gtest.h>

#include <string>

#include "crypto/base64.h"
#include "crypto/sha256.h"

namespace zerqana::crypto {
namespace {

// The decoded bytes are copied into a string so they can be compared with the vectors' plain C
// strings.
std::string as_text(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(Base64, Rfc4648Vectors) {
  // Inputs of length zero to six cover every ending: empty, two pad characters, one pad character
  // and none, each twice over the lengths 1 to 6.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, coded] : cases) {
    EXPECT_EQ(base64_encode(std::string_view(plain)), coded);
    auto d = base64_decode(coded);
    ASSERT_TRUE(d.ok()) << coded;
    EXPECT_EQ(as_text(*d), plain);
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // Because 37 leaves remainder 1 mod 3, the lengths 0, 37, 74, …, 222 cycle through all three
  // padding endings. The next step, 259, passes 256 and stops the loop, so the full 256 bytes are
  // not tried.
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    std::span<const std::uint8_t> part(all.data(), n);
    auto d = base64_decode(base64_encode(part));
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(*d, std::vector<std::uint8_t>(part.begin(), part.end()));
  }
}

TEST(Base64, StrictDecoderRefuses) {
  // Every input whose length is not a multiple of four gets InvalidLength, even one holding a bad
  // character ("Zm9v\nYmFy" is 9 long). Only lengths that are multiples of four reach the
  // character and padding checks.
  const std::pair<const char*, Base64Error> cases[] = {
      {"Zg=", Base64Error::InvalidLength},     // missing "="
      {"Zg", Base64Error::InvalidLength},      // no padding
      {"Zm9vY", Base64Error::InvalidLength},
      {"Zg===", Base64Error::InvalidLength},   // surplus "="
      {"Zm9v\nYmFy", Base64Error::InvalidLength},
      {"Zm9v\nYmF", Base64Error::InvalidEncoding},  // line break, length a multiple of four
      {"Zm 9", Base64Error::InvalidEncoding},
      {"Zm-_", Base64Error::InvalidEncoding},  // URL-safe alphabet
      {"Zh==", Base64Error::InvalidEncoding},  // non-zero trailing bits
      {"Zm9=", Base64Error::InvalidEncoding},
      {"Z===", Base64Error::InvalidEncoding},
      {"====", Base64Error::InvalidEncoding},
      {"Zg==Zg==", Base64Error::InvalidEncoding},  // padding in the middle
      {"Z=g=", Base64Error::InvalidEncoding},
      {"Zm9v\xc3\xa9\xc3\xa9", Base64Error::InvalidEncoding},
      {"Zm9vYm!y", Base64Error::InvalidEncoding},  // outside the alphabet in a later group
      {"Zm!=", Base64Error::InvalidEncoding},      // ... in a group padded once
      {"Z!==", Base64Error::InvalidEncoding},      // ... in a group padded twice
      {"Zm=v", Base64Error::InvalidEncoding},
  };
  for (auto [text, kind] : cases) {
    auto d = base64_decode(text);
    ASSERT_FALSE(d.ok()) << text;
    EXPECT_EQ(d.error(), kind) << text;
  }
  // out starts with old bytes, so the check shows that a failed decode leaves it empty. Neither
  // the old bytes nor the groups decoded before "!" remain.
  std::vector<std::uint8_t> out = {1, 2, 3};
  EXPECT_FALSE(base64_decode_into("Zm9vYm!y", out).ok());
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(to_string(Base64Error::InvalidEncoding), "InvalidEncoding");
  EXPECT_EQ(to_string(Base64Error::InvalidLength), "InvalidLength");
}

TEST(Sha256, KnownDigestsAndIncremental) {
  EXPECT_EQ(to_hex(sha256(std::string_view(""))),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(to_hex(sha256(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 h;
  h.update(std::string_view("a"));
  h.update(std::string_view("bc"));
  EXPECT_EQ(h.finish(), sha256(std::string_view("abc")));
  // The second finish, with no update in between, gives the empty-input digest, so finish also
  // restarts the hash.
  EXPECT_EQ(h.finish(), sha256(std::string_view("")));  // reset after finish
}

}  // namespace
}  // namespace zerqana::crypto
