// Verification of the embedded QR code: the TLV payload read back (exactly tags 1 to 9,
// in order, each 1 to 255 bytes) and every tag compared with the document or with the
// verified signature.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "crypto/base64.h"
#include "invoice/calendar.h"
#include "invoice/qr/tlv.h"
#include "text/unicode_text.h"
#include "invoice/validation/business_rules/decimal.h"
#include "invoice/integrity/integrity.h"
#include "invoice/xml/profile.h"
#include "utf8.h"

namespace zerqana::integrity {
namespace {

namespace ns = xml::ns;

// The children of the invoice root that the check reads.
constexpr std::array<xml::nav::Name, 6> kRootChildren = {{
    {ns::kCac, "AdditionalDocumentReference"},
    {ns::kCac, "AccountingSupplierParty"},
    {ns::kCac, "LegalMonetaryTotal"},
    {ns::kCbc, "IssueDate"},
    {ns::kCbc, "IssueTime"},
    {ns::kCac, "TaxTotal"},
}};

// Longer timestamp texts never parse (and so never match).
constexpr std::size_t kMaxTimestampBytes = 128;

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// An instant: seconds since 1970-01-01T00:00:00Z and nanoseconds (a leap second keeps the
// second of :59 and counts its nanoseconds past one billion).
struct Instant {
  std::int64_t seconds = 0;
  std::int64_t nanos = 0;
  friend bool operator==(const Instant&, const Instant&) = default;
};

// Reads `count` ASCII digits at `at`.
std::optional<unsigned> digits(std::string_view s, std::size_t& at, std::size_t count) {
  if (s.size() - at < count) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = s[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  at += count;
  return v;
}

bool literal(std::string_view s, std::size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// RFC 3339 date-time: full-date "T" full-time, with "t" or a blank accepted in place of the
// "T", "z" of "Z", a fraction of any length (nanoseconds kept) and a leap second 60. A text
// that ends where its offset would begin is read as UTC.
std::optional<Instant> parse_rfc3339(std::string_view s) {
  std::size_t at = 0;
  auto year = digits(s, at, 4);
  if (!year || !literal(s, at, '-')) return std::nullopt;
  auto month = digits(s, at, 2);
  if (!month || *month < 1 || *month > 12 || !literal(s, at, '-')) return std::nullopt;
  auto day = digits(s, at, 2);
  if (!day || *day < 1 || *day > calendar::days_in_month(*year, *month)) return std::nullopt;
  if (at >= s.size() || (s[at] != 'T' && s[at] != 't' && s[at] != ' ')) return std::nullopt;
  ++at;
  auto hour = digits(s, at, 2);
  if (!hour || *hour > 23 || !literal(s, at, ':')) return std::nullopt;
  auto minute = digits(s, at, 2);
  if (!minute || *minute > 59 || !literal(s, at, ':')) return std::nullopt;
  auto second = digits(s, at, 2);
  if (!second || *second > 60) return std::nullopt;
  std::int64_t nanos = 0;
  if (at < s.size() && s[at] == '.') {
    ++at;
    std::size_t count = 0;
    std::int64_t scale = 100'000'000;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      nanos += (s[at] - '0') * scale;
      scale /= 10;
      ++at;
      ++count;
    }
    if (count == 0) return std::nullopt;
  }
  std::int64_t offset = 0;  // also when none is written
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
    ++at;
  } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    const bool negative = s[at] == '-';
    ++at;
    auto oh = digits(s, at, 2);
    if (!oh || *oh > 23 || !literal(s, at, ':')) return std::nullopt;
    auto om = digits(s, at, 2);
    if (!om || *om > 59) return std::nullopt;
    offset = (negative ? -1 : 1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
  }
  if (at != s.size()) return std::nullopt;
  if (*second == 60) {
    *second = 59;
    nanos += 1'000'000'000;
  }
  const std::int64_t seconds = calendar::days_from_civil(*year, *month, *day) * 86'400 + *hour * 3'600 + *minute * 60 +
                               *second - offset;
  return Instant{seconds, nanos};
}

// A timestamp text as an instant; a text without an offset is read as UTC.
std::optional<Instant> timestamp_instant(std::string_view text) {
  if (text.size() > kMaxTimestampBytes) return std::nullopt;
  return parse_rfc3339(text);
}

// The instant of an issue date and time, read as the timestamp "date T time".
std::optional<Instant> issue_instant(std::string_view date, std::string_view time) {
  std::array<char, kMaxTimestampBytes> joined;
  if (date.size() + 1 + time.size() > joined.size()) return std::nullopt;
  char* end = std::copy(date.begin(), date.end(), joined.data());
  *end++ = 'T';
  end = std::copy(time.begin(), time.end(), end);
  return timestamp_instant(std::string_view(joined.data(), static_cast<std::size_t>(end - joined.data())));
}

// A document value as the profile reads it: trimmed of Unicode white space when signing.
std::string_view profile_value(const Text& value, QrProfile profile) {
  if (profile == QrProfile::Validation) return value.view();
  return text::trim_whitespace(value.view());
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<void, CheckError> qr_for_profile(const Xml& xml, const Verified& verified, QrProfile profile) {
  // The children of the root the check reads, found in one walk of its children.
  const auto [references, supplier, monetary_total, issue_date_list, issue_time_list, tax_totals] =
      xml::nav::children_named(xml.root(), kRootChildren);

  // 1-3: the payload, decoded and parsed.
  ZQ_ASSIGN_OR_RETURN(const Text qr_text, Xml::text_view(Xml::document_reference(references, xml::profile::kQrId)));
  ZQ_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> payload,
                      decode(qr_text.view(), kLimitQrPayload, code::kQrBase64));
  auto parsed = qr::decode_tlv(payload);
  if (!parsed) return Err(bad(code::kQrTlv, qr::to_string(parsed.error())));
  // Tag t at index t - 1.
  auto tag = [&parsed](unsigned t) { return (*parsed)[t - 1]; };

  // 4: the document values of tags 1, 2 and 4.
  const Nodes party = supplier.children(ns::kCac, "Party");
  ZQ_ASSIGN_OR_RETURN(
      const Text seller_name,
      Xml::text_view(party.children(ns::kCac, "PartyLegalEntity").children(ns::kCbc, "RegistrationName")));
  ZQ_ASSIGN_OR_RETURN(const Text seller_vat,
                      Xml::text_view(party.children(ns::kCac, "PartyTaxScheme").children(ns::kCbc, "CompanyID")));
  ZQ_ASSIGN_OR_RETURN(
      const Text total,
      Xml::text_view(monetary_total.children(ns::kCbc, "PayableAmount")));

  // 5: byte comparisons, in tag order.
  const std::string signature_base64 = crypto::base64_encode(verified.signature);
  const std::array<std::pair<unsigned, std::span<const std::uint8_t>>, 7> expected = {{
      {1, bytes_of(seller_name.view())},
      {2, bytes_of(profile_value(seller_vat, profile))},
      {4, bytes_of(profile_value(total, profile))},
      {6, bytes_of(verified.invoice_hash)},
      {7, bytes_of(signature_base64)},
      {8, verified.public_key},
      {9, verified.certificate_signature},
  }};
  for (const auto& [number, value] : expected) {
    if (!same(tag(number), value)) {
      return Err(bad(code::kQrValue,
                     "QR tag " + std::to_string(number) + " does not match the invoice or signing certificate"));
    }
  }

  // 6: the timestamp denotes the issue date and time.
  const std::string_view qr_timestamp = as_text(tag(qr::tag::kTimestamp));
  if (!is_valid_utf8(qr_timestamp)) return Err(bad(code::kQrTimestamp, "QR timestamp is not UTF-8"));
  ZQ_ASSIGN_OR_RETURN(const Text issue_date, Xml::text_view(issue_date_list));
  ZQ_ASSIGN_OR_RETURN(const Text issue_time, Xml::text_view(issue_time_list));
  const std::optional<Instant> qr_instant = timestamp_instant(qr_timestamp);
  const std::optional<Instant> issued =
      issue_instant(profile_value(issue_date, profile), profile_value(issue_time, profile));
  if (!qr_instant || !issued || *qr_instant != *issued) {
    return Err(bad(code::kQrTimestamp, "QR timestamp differs from the invoice issue timestamp"));
  }

  // 7: the VAT total, compared as a decimal value with the first TaxTotal's amount.
  const std::string_view qr_vat = as_text(tag(qr::tag::kTotalVat));
  if (!is_valid_utf8(qr_vat)) return Err(bad(code::kQrVat, "QR VAT amount is not UTF-8"));
  ZQ_ASSIGN_OR_RETURN(const Text document_vat,
                      Xml::text_view(tax_totals.children(ns::kCbc, "TaxAmount").at(0)));
  auto equal = rules::decimal_equal(qr_vat, document_vat.view());
  if (!equal) {
    if (equal.error().is<rules::FailureKind::CapacityExceeded>()) {
      return Err(CheckError::Backend{equal.error().to_string()});
    }
    return Err(bad(code::kQrVat, "QR VAT amount is not an XML decimal"));
  }
  if (!*equal) return Err(bad(code::kQrVat, "QR VAT amount differs from the invoice VAT amount"));
  return {};
}

}  // namespace zerqana::integrity
