// QR verification: one row per check over edits of a signed simplified sample's QR code
// (outside the invoice digest, so its signature still verifies) and of its document values
// (checked against the sample's verified signature), each with its exact finding.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "crypto/base64.h"
#include "integrity_test_support.h"
#include "invoice/integrity/integrity.h"

namespace zerqana::integrity {
namespace {

using namespace testing_support;

CheckError V(std::string_view code, std::string_view message) { return bad(code, message); }

// One row edits the signed sample's text; every row here keeps the default Validation profile.
struct Row {
  const char* name;
  std::function<std::string(const std::string&)> edit;
  // Empty means the check must pass; an empty payload and one without tag 7 both report missing
  // tags 1 through 9, while a present but zero-length tag 9 breaks the length rule instead.
  std::optional<CheckError> expected;
  QrProfile profile = QrProfile::Validation;
};

// The QR payload with field `tag` set to `value` (or dropped when value is absent).
std::function<std::string(const std::string&)> set_field(std::uint8_t tag, std::optional<std::string> value) {
  // Fields are decoded in order and re-encoded with tlv, so the edited field keeps its place and
  // the others keep their bytes; an absent value drops the field.
  return [tag, value](const std::string& text) {
    std::vector<Field> fields;
    for (Field f : qr_fields(text)) {
      if (f.first != tag) fields.push_back(f);
      else if (value) fields.emplace_back(tag, *value);
    }
    return with_qr_bytes(text, tlv(fields));
  };
}

// The change works on the raw re-encoded bytes, so it can build payloads tlv never would: a lone
// 0x0A byte at the end is a tag header cut short, and dropping the last byte leaves the final
// length running past the end.
std::function<std::string(const std::string&)> payload(std::function<std::string(std::string)> change) {
  return [change](const std::string& text) { return with_qr_bytes(text, change(tlv(qr_fields(text)))); };
}

TEST(QrVerification, OneRowPerCheck) {
  const std::string sample = simplified_sample();
  const std::vector<Field> fields = qr_fields(sample);
  // Field indices are one below tags, so fields[7] and fields[8] below are tags 8 and 9.
  ASSERT_EQ(fields.size(), 9u);
  const std::string signature_der = fields[6].second;  // tag 7 holds the base64 text
  // Decoding tag 7's text gives the raw signature bytes; the row that stores them in place of the
  // text must fail, as tag 7 is compared as base64 text.
  auto tag7_der = crypto::base64_decode(signature_der);
  ASSERT_TRUE(tag7_der);

  // Tag 4 is compared byte for byte, so 231.150 fails, while the VAT field is read as a decimal,
  // so 30.150 and 240 trailing zeros pass and 3e1 is refused. Timestamps compare as instants:
  // 20:41:08+03:00 is 17:41:08 UTC and passes, while an empty fraction, an hour-only offset,
  // trailing text or 130 bytes are refused.
  const std::vector<Row> rows = {
      {"unchanged", [](const std::string& t) { return t; }, std::nullopt},
      {"two QR references", [](const std::string& t) {
         // A second reference with ID QR, placed before the signature, makes the QR lookup find
         // two nodes.
         return replace_once(t, "<cac:Signature>", "<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID><cac:Attachment><cbc:EmbeddedDocumentBinaryObject>AQ==</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference><cac:Signature>");
       },
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 2")},
      // 2: base64
      {"not base64", [](const std::string& t) { return with_qr_text(t, "AQ=A"); }, V("QR_BASE64", "Invalid base64 value")},
      {"text over 8,192 bytes", [](const std::string& t) { return with_qr_text(t, std::string(8193, 'A')); },
       V("QR_BASE64", "Encoded value exceeds the profile limit")},
      {"payload over 4,096 bytes", [](const std::string& t) { return with_qr_bytes(t, std::string(4097, '\1')); },
       V("QR_BASE64", "Decoded value exceeds the profile limit")},
      {"line breaks in the text", [](const std::string& t) {
         // Line breaks and blanks around and inside the base64 text are removed before decoding,
         // so this row passes.
         const std::string q = qr_text(t);
         return with_qr_text(t, "\n  " + q.substr(0, 50) + "\n" + q.substr(50) + "\n");
       },
       std::nullopt},
      // 3: TLV
      {"empty payload", [](const std::string& t) { return with_qr_text(t, ""); },
       V("QR_TLV", "Simplified invoice QR requires tags 1 through 9")},
      {"truncated TLV: one byte after the last field", payload([](std::string p) { return p + '\x0a'; }),
       V("QR_TLV", "Truncated QR tag header")},
      {"truncated TLV: value past the end", payload([](std::string p) { return p.substr(0, p.size() - 1); }),
       V("QR_TLV", "Invalid QR tag order, number, or length")},
      {"tags out of order", [](const std::string& t) {
         // Swapping tags 2 and 3 keeps every byte but breaks the ascending tag order.
         std::vector<Field> f = qr_fields(t);
         std::swap(f[1], f[2]);
         return with_qr_bytes(t, tlv(f));
       },
       V("QR_TLV", "Invalid QR tag order, number, or length")},
      {"tag 10 after tag 9", payload([](std::string p) { return p + std::string("\x0a\x01x", 3); }),
       V("QR_TLV", "Invalid QR tag order, number, or length")},
      {"tag 9 repeated", payload([](std::string p) { return p + std::string("\x09\x01x", 3); }),
       V("QR_TLV", "Invalid QR tag order, number, or length")},
      {"tag 0 first", payload([](std::string p) { return std::string("\x00\x01x", 3) + p; }),
       V("QR_TLV", "Invalid QR tag order, number, or length")},
      {"empty field", set_field(9, std::string()), V("QR_TLV", "Invalid QR tag order, number, or length")},
      {"tag 7 missing", set_field(7, std::nullopt), V("QR_TLV", "Simplified invoice QR requires tags 1 through 9")},
      // 5: byte comparisons
      {"tag 1 differs", set_field(1, "Other Seller"), V("QR_VALUE", "QR tag 1 does not match the invoice or signing certificate")},
      {"tag 2 differs", set_field(2, "399999999900004"), V("QR_VALUE", "QR tag 2 does not match the invoice or signing certificate")},
      {"tag 4 amount differs", set_field(4, "231.16"), V("QR_VALUE", "QR tag 4 does not match the invoice or signing certificate")},
      {"tag 4 written 231.150", set_field(4, "231.150"), V("QR_VALUE", "QR tag 4 does not match the invoice or signing certificate")},
      {"tag 6 differs", set_field(6, std::string(44, 'A')), V("QR_VALUE", "QR tag 6 does not match the invoice or signing certificate")},
      {"tag 7 holds DER bytes", set_field(7, std::string(tag7_der->begin(), tag7_der->end())),
       V("QR_VALUE", "QR tag 7 does not match the invoice or signing certificate")},
      {"tag 8 differs", set_field(8, fields[7].second.substr(1)), V("QR_VALUE", "QR tag 8 does not match the invoice or signing certificate")},
      {"tag 9 differs", set_field(9, fields[8].second + "x"), V("QR_VALUE", "QR tag 9 does not match the invoice or signing certificate")},
      // 6: timestamp
      {"timestamp not UTF-8", set_field(3, "2022-08-17T17:41:08\xff"), V("QR_TIMESTAMP", "QR timestamp is not UTF-8")},
      {"timestamp differs", set_field(3, "2022-08-17T17:41:09"), V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      {"timestamp in UTC", set_field(3, "2022-08-17T17:41:08Z"), std::nullopt},
      {"timestamp with an offset, same instant", set_field(3, "2022-08-17T20:41:08+03:00"), std::nullopt},
      {"timestamp with an offset, other instant", set_field(3, "2022-08-17T17:41:08+03:00"),
       V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      {"timestamp with a fraction", set_field(3, "2022-08-17T17:41:08.000"), std::nullopt},
      {"timestamp with a fraction and no digits", set_field(3, "2022-08-17T17:41:08."),
       V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      {"timestamp with half an offset", set_field(3, "2022-08-17T20:41:08+03"),
       V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      {"timestamp with text after its offset", set_field(3, "2022-08-17T17:41:08Zx"),
       V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      {"timestamp not a date-time", set_field(3, "17/08/2022 17:41"), V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      {"timestamp over 128 bytes", set_field(3, "2022-08-17T17:41:08." + std::string(110, '0')),
       V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp")},
      // 7: VAT total
      {"VAT not UTF-8", set_field(5, "30.15\xc0"), V("QR_VAT", "QR VAT amount is not UTF-8")},
      {"VAT written 30.150", set_field(5, "30.150"), std::nullopt},
      {"VAT differs", set_field(5, "30.16"), V("QR_VAT", "QR VAT amount differs from the invoice VAT amount")},
      {"VAT not a decimal", set_field(5, "3e1"), V("QR_VAT", "QR VAT amount is not an XML decimal")},
      {"VAT with 240 trailing zeros", set_field(5, "30.15" + std::string(240, '0')), std::nullopt},
  };

  // Each row must still parse and verify its signature, since the QR check takes the verified
  // facts; only the QR outcome is compared with the row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string edited = row.edit(sample);
    auto doc = Xml::parse(edited);
    ASSERT_TRUE(doc) << doc.error();
    auto verified = signature(*doc);
    ASSERT_TRUE(verified) << verified.error().debug();
    auto outcome = qr_for_profile(*doc, *verified, row.profile);
    if (!row.expected) {
      EXPECT_TRUE(outcome) << outcome.error().debug();
    } else {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error(), *row.expected);
    }
  }
}

// Edits of the invoice body change its digest, so these rows check the QR code against the
// facts of the unedited sample's verified signature.
TEST(QrVerification, DocumentValuesByProfile) {
  const std::string sample = simplified_sample();
  auto original = Xml::parse(sample);
  // Only the unedited sample is verified; the edited texts below would fail the digest, so their
  // QR is checked against these facts.
  auto verified = signature(*original);
  ASSERT_TRUE(verified);

  // Each string is copied exactly from the sample so that replace_once can locate it.
  const std::string payable = "<cbc:PayableAmount currencyID=\"SAR\">231.15</cbc:PayableAmount>";
  const std::string inclusive = "<cbc:TaxInclusiveAmount currencyID=\"SAR\">231.15</cbc:TaxInclusiveAmount>";
  const std::string company = "<cbc:CompanyID>399999999900003</cbc:CompanyID>";
  const std::string issue_time = "<cbc:IssueTime>17:41:08</cbc:IssueTime>";
  const std::string first_vat = "<cac:TaxTotal>\n        <cbc:TaxAmount currencyID=\"SAR\">30.15</cbc:TaxAmount>\n    </cac:TaxTotal>";
  // The reference ID must match exactly, so " QR" leaves no QR reference and the lookup finds 0
  // nodes; an inserted <x/> makes the seller name non-scalar.
  struct Case {
    const char* name;
    std::string from, to;
    // validation and signing hold the expected error under each profile, empty for a pass.
    std::optional<CheckError> validation, signing;
  };
  // The last case instead expects a backend error under both profiles, as 5,000 extra zeros exceed
  // the decimal digit capacity.
  const CheckError tag4 = V("QR_VALUE", "QR tag 4 does not match the invoice or signing certificate");
  const CheckError tag2 = V("QR_VALUE", "QR tag 2 does not match the invoice or signing certificate");
  // The profiles part only on blanks: signing trims them from the payable amount, company ID and
  // issue time, where validation reports a mismatch. The tax-inclusive amount is not what tag 4 is
  // checked against, and blanks around the first VAT total pass under both, while a different
  // first total fails under both.
  const std::vector<Case> cases = {
      // Tag 4 is the payable amount under both profiles, as in the authority's samples.
      {"prepaid: payable differs", payable, "<cbc:PayableAmount currencyID=\"SAR\">200.00</cbc:PayableAmount>", tag4, tag4},
      {"inclusive differs", inclusive, "<cbc:TaxInclusiveAmount currencyID=\"SAR\">200.00</cbc:TaxInclusiveAmount>", std::nullopt, std::nullopt},
      {"payable written 231.150", payable, "<cbc:PayableAmount currencyID=\"SAR\">231.150</cbc:PayableAmount>", tag4, tag4},
      {"payable with blanks, trimmed only when signing", payable,
       "<cbc:PayableAmount currencyID=\"SAR\"> 231.15 </cbc:PayableAmount>", tag4, std::nullopt},
      {"company ID with a trailing line break", company, "<cbc:CompanyID>399999999900003\n</cbc:CompanyID>", tag2, std::nullopt},
      {"issue time with a blank", issue_time, "<cbc:IssueTime> 17:41:08</cbc:IssueTime>",
       V("QR_TIMESTAMP", "QR timestamp differs from the invoice issue timestamp"), std::nullopt},
      {"issue time with an offset, same instant", "<cbc:IssueDate>2022-08-17</cbc:IssueDate>\n    " + issue_time,
       "<cbc:IssueDate>2022-08-17</cbc:IssueDate>\n    <cbc:IssueTime>20:41:08+03:00</cbc:IssueTime>", std::nullopt, std::nullopt},
      {"QR reference ID with a leading blank", "<cbc:ID>QR</cbc:ID>", "<cbc:ID> QR</cbc:ID>",
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0"),
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0")},
      {"issue time missing", issue_time, "", V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0"),
       V("INTEGRITY_STRUCTURE", "Expected exactly one XML value; found 0")},
      {"seller name not scalar", "</cbc:RegistrationName>", "<x/></cbc:RegistrationName>",
       V("INTEGRITY_STRUCTURE", "Expected a scalar XML value"), V("INTEGRITY_STRUCTURE", "Expected a scalar XML value")},
      {"first VAT total written 30.1500", first_vat,
       "<cac:TaxTotal>\n        <cbc:TaxAmount currencyID=\"SAR\">30.1500</cbc:TaxAmount>\n    </cac:TaxTotal>", std::nullopt, std::nullopt},
      {"first VAT total differs, the second still matches", first_vat,
       "<cac:TaxTotal>\n        <cbc:TaxAmount currencyID=\"SAR\">1.00</cbc:TaxAmount>\n    </cac:TaxTotal>",
       V("QR_VAT", "QR VAT amount differs from the invoice VAT amount"), V("QR_VAT", "QR VAT amount differs from the invoice VAT amount")},
      {"first VAT total with blanks is never trimmed", first_vat,
       "<cac:TaxTotal>\n        <cbc:TaxAmount currencyID=\"SAR\"> 30.15 </cbc:TaxAmount>\n    </cac:TaxTotal>", std::nullopt, std::nullopt},
      {"first VAT total beyond the digit capacity", first_vat,
       "<cac:TaxTotal>\n        <cbc:TaxAmount currencyID=\"SAR\">30.15" + std::string(5000, '0') + "</cbc:TaxAmount>\n    </cac:TaxTotal>",
       CheckError::Backend{"evaluation capacity exceeded: decimal digits"}, CheckError::Backend{"evaluation capacity exceeded: decimal digits"}},
  };
  // Each case edits the sample once and checks the result under both profiles against the same
  // verified facts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string edited = replace_once(sample, c.from, c.to);
    auto doc = Xml::parse(edited);
    ASSERT_TRUE(doc);
    // Pairs of profile and expected outcome are copied out of a braced list, so the body runs
    // twice per case.
    for (auto [profile, expected] : {std::pair{QrProfile::Validation, c.validation}, std::pair{QrProfile::Signing, c.signing}}) {
      SCOPED_TRACE(profile == QrProfile::Validation ? "validation profile" : "signing profile");
      auto outcome = qr_for_profile(*doc, *verified, profile);
      if (!expected) {
        EXPECT_TRUE(outcome) << outcome.error().debug();
      } else {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), *expected);
      }
    }
  }
}

}  // namespace
}  // namespace zerqana::integrity
