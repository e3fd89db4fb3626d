// The KSA date checks (family 18): the calendar at the ends of its range, the date and
// time parsers, and each rule over small invoices at fixed evaluation instants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoice/calendar.h"
#include "invoice/validation/business_rules/ksa_dates.h"
#include "rules/rules_cases.h"
#include "rules/rules_test_support.h"

namespace zerqana::rules {
namespace {

using namespace testing;

// Checks the calendar conversion at the ends of its year range, the KSA date and time parsers, and
// each KSA date rule over small invoices. Calendar rows round-trip through days_from_civil and
// civil_from_days. Parser tests call parse_date and parse_time directly and compare either the
// parsed fields or the FailureKind. Rule tests use expect_cases, whose optional EvaluationInstant
// gives epoch seconds, nanoseconds and a default offset in seconds, and read evaluation failures
// with failure_of over run_row. Every expected site starts with kRoot.
const std::string kRoot(kInvoiceRootPath);

TEST(Calendar, DaysFromCivil) {
  // One sample: a proleptic Gregorian date in astronomical year numbering, with its day count from
  // 1970-01-01.
  struct Row {
    std::int64_t year;
    unsigned month, day;
    std::int64_t days;  // Python date.toordinal, shifted by whole 400-year cycles of 146,097 days
  };
  // 0000-01-01 and 0000-03-01 are 60 days apart (31 + 29), because year 0 is a leap year. The last
  // two rows are the ends of the year range that parse_date accepts.
  const Row rows[] = {
      {1970, 1, 1, 0},
      {2024, 5, 2, 19845},
      {0, 1, 1, -719528},
      {0, 3, 1, -719468},
      {-262143, 1, 1, -96465292},
      {262142, 12, 31, 95026236},
  };
  // Each row is checked in both directions, so a pair of conversions that invert each other but
  // drift from the fixed count still fails.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.year);
    EXPECT_EQ(calendar::days_from_civil(r.year, r.month, r.day), r.days);
    EXPECT_EQ(calendar::civil_from_days(r.days), (calendar::CivilDate{r.year, r.month, r.day}));
  }
}

// Returns the parse error. On success it returns InvalidXml with the text "parsed", so an
// unexpected success shows as a mismatch against the expected kind.
FailureKind date_failure(std::string_view text) {
  RuleResult<ksa_dates::ParsedDate> r = ksa_dates::parse_date(text);
  if (r) return FailureKind::InvalidXml{"parsed"};
  return r.error();
}

TEST(KsaDateParsing, Dates) {
  const FailureKind invalid = FailureKind::InvalidDateTime{};
  // Years that are well formed but out of range fail on capacity, which is kept apart from
  // malformed text.
  const FailureKind year = FailureKind::CapacityExceeded{capacity::kDateYear};
  // +14:59 is 14*3600 + 59*60 = 53940 seconds, just under the +15:00 that the table below rejects.
  RuleResult<ksa_dates::ParsedDate> d = ksa_dates::parse_date("2024-02-29+14:59");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->date, (calendar::CivilDate{2024, 2, 29}));
  EXPECT_EQ(d->offset, std::optional<std::int32_t>(14 * 3600 + 59 * 60));
  // -00:00 parses to a present offset of zero, which the optional keeps apart from having no zone.
  d = ksa_dates::parse_date("2024-05-01-00:00");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->offset, std::optional<std::int32_t>(0));
  d = ksa_dates::parse_date("-262143-01-01");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->date.year, -262143);
  EXPECT_TRUE(ksa_dates::parse_date("262142-12-31Z"));
  EXPECT_TRUE(ksa_dates::parse_date("0000-02-29"));  // year 0 is a leap year
  // A year longer than four digits may not start with zero. Any well-formed year outside -262143
  // to 262142, however long, fails on capacity. Leap years follow the Gregorian rule, so 1900 is
  // rejected. Offsets need the hh:mm colon form, and any blank or trailing T is malformed.
  const std::vector<std::pair<std::string_view, FailureKind>> failures = {
      {"0000001-01-01", invalid},  // leading zero before the digit count
      {"01234-01-01", invalid},
      {"1234567-01-01", year},
      {"262143-01-01", year},
      {"-262144-01-01", year},
      {"99999999999999999999999-01-01", year},
      {"2023-02-29", invalid},
      {"1900-02-29", invalid},
      {"2024-13-01", invalid},
      {"2024-05-01+15:00", invalid},
      {"2024-05-01+14:60", invalid},
      {"2024-5-01", invalid},
      {"024-05-01", invalid},
      {" 2024-05-01", invalid},
      {"2024-05-01T", invalid},
      {"2024-05-01+0300", invalid},
  };
  for (const auto& [text, kind] : failures) {
    SCOPED_TRACE(text);
    EXPECT_EQ(date_failure(text), kind);
  }
}

TEST(KsaDateParsing, Times) {
  // 4096 is the fraction digit limit. Here 24:00:00 is read as the end of the day: seconds becomes
  // 0 and next_day is set.
  RuleResult<ksa_dates::ParsedTime> t = ksa_dates::parse_time("24:00:00", 4096);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->next_day);
  EXPECT_EQ(t->seconds, 0);
  // Only the first nine fraction digits are kept. -03:30 becomes -(3*3600 + 30*60) = -12600
  // seconds.
  t = ksa_dates::parse_time("12:34:56.1234567891234-03:30", 4096);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->seconds, 12 * 3600 + 34 * 60 + 56);
  EXPECT_EQ(t->fraction.to_string(), "0.123456789");  // later digits dropped, not rounded
  EXPECT_EQ(t->offset, std::optional<std::int32_t>(-(3 * 3600 + 30 * 60)));
  // A fraction of all zeros keeps 24:00:00 valid. Any non-zero part after 24:00, as in the list
  // below, does not.
  t = ksa_dates::parse_time("24:00:00.000", 4096);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->next_day);
  const FailureKind invalid = FailureKind::InvalidDateTime{};
  // Each entry breaks one rule of the form: the value ranges, the seconds field, the fraction
  // digits after a dot, the offset bound, the two-digit hour, and no trailing blank.
  for (std::string_view text : {"24:00:01", "24:00:00.1", "25:00:00", "10:60:00", "10:00:60", "10:00",
                                "10:00:00.", "10:00:00+15:00", "1:00:00", "10:00:00 "}) {
    SCOPED_TRACE(text);
    RuleResult<ksa_dates::ParsedTime> r = ksa_dates::parse_time(text, 4096);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), invalid);
  }
  // A fraction over the digit limit fails before any digit is read; at the limit it passes.
  RuleResult<ksa_dates::ParsedTime> over = ksa_dates::parse_time("10:00:00.12345", 4);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), FailureKind(FailureKind::CapacityExceeded{capacity::kDecimalDigits}));
  EXPECT_TRUE(ksa_dates::parse_time("10:00:00.1234", 4));
}

// Builds an invoice with an issue date, a time and an InvoiceTypeCode name. The default name is
// one under which BR-KSA-98 reads the date and time, while the test below shows that 0100000 is
// not read.
std::string simplified(std::string_view date, std::string_view time, std::string_view name = "0200000") {
  return invoice("<cbc:IssueDate>" + std::string(date) + "</cbc:IssueDate><cbc:IssueTime>" + std::string(time) +
                 "</cbc:IssueTime><cbc:InvoiceTypeCode name=\"" + std::string(name) + "\">388</cbc:InvoiceTypeCode>");
}

TEST(KsaDates, SubmissionWindow) {
  // Evaluated at 2024-05-02T12:00:00Z (kTestInstant).
  const std::string id = "ksa:002:BR-KSA-98";
  // Findings for this rule are sited at the document root.
  const Site f{id, kRoot};
  // An issue at most 24 hours before now passes. 2024-05-01T12:00:00 is exactly 86400 seconds back
  // and passes, while 11:59:59 is 86401 and fails. Future issues pass. An offset is applied first,
  // so 15:00:00+03:00 is 12:00:00Z. 24:00:00 on 2024-04-30 is midnight of 2024-05-01, which is 36
  // hours back. The fraction counts, so 11:59:59.999999999 is still outside. Blanks around the
  // values are trimmed.
  expect_cases(id, {
      {"exactly 24 hours", simplified("2024-05-01", "12:00:00"), {}},
      {"one second more", simplified("2024-05-01", "11:59:59"), {f}},
      {"after now", simplified("2024-05-03", "10:00:00"), {}},
      {"zone +03:00 is 12:00:00Z", simplified("2024-05-01", "15:00:00+03:00"), {}},
      {"zone +03:00 one second early", simplified("2024-05-01", "14:59:59+03:00"), {f}},
      {"24:00:00 is the next day", simplified("2024-04-30", "24:00:00"), {f}},
      {"24:00:00 is the next day, in window", simplified("2024-05-01", "24:00:00"), {}},
      {"blanks around the whole", simplified(" 2024-05-01", "12:00:00 "), {}},
      {"fraction just in", simplified("2024-05-01", "11:59:59.999999999"), {f}},
      {"standard invoice unread", simplified("junk", "junk", "0100000"), {}},
      {"no time", invoice("<cbc:IssueDate>2000-01-01</cbc:IssueDate><cbc:InvoiceTypeCode name=\"0200000\"/>"), {}},
  });
  // With a default offset of +03:00 a zone-less time is local: 15:00:00 is 12:00:00Z.
  const EvaluationInstant plus3{1714651200, 0, 3 * 3600};
  // With a default offset of +03:00, a time with no zone is shifted like an explicit +03:00, while
  // an explicit Z is used as given.
  expect_cases(id, {{"local time", simplified("2024-05-01", "15:00:00"), {}},
                    {"local time early", simplified("2024-05-01", "14:59:59"), {f}},
                    {"zone given wins", simplified("2024-05-01", "12:00:00Z"), {}}},
               plus3);
  // Nanoseconds of now count: at 12:00:00.5Z, 12:00:00 the day before is outside.
  expect_cases(id, {{"now with a fraction", simplified("2024-05-01", "12:00:00"), {f}}},
               EvaluationInstant{1714651200, 500'000'000, 0});
  // A zone on the date itself is malformed for this rule, and so is hh:mm without seconds.
  EXPECT_EQ(failure_of(run_row(id, simplified("2024-05-01Z", "12:00:00"))).kind,
            FailureKind(FailureKind::InvalidDateTime{}));
  EXPECT_EQ(failure_of(run_row(id, simplified("2024-05-01", "12:00"))).kind,
            FailureKind(FailureKind::InvalidDateTime{}));
  // 24:00:00 on 262142-12-31 rolls into year 262143, past the calendar range, so evaluation fails
  // on capacity.
  EXPECT_EQ(failure_of(run_row(id, simplified("262142-12-31", "24:00:00"))).kind,
            FailureKind(FailureKind::CapacityExceeded{capacity::kDateYear}));
  // Two IssueDate elements stop evaluation with MultipleValues rather than a date-time failure,
  // even though the time "1" could not be parsed.
  EXPECT_EQ(failure_of(run_row(id, invoice("<cbc:IssueDate>2024-05-01</cbc:IssueDate><cbc:IssueDate/>"
                                           "<cbc:IssueTime>1</cbc:IssueTime><cbc:InvoiceTypeCode name=\"0211000\"/>")))
                .kind,
            FailureKind(FailureKind::MultipleValues{}));
}

TEST(KsaDates, IssueTime) {
  const std::string id = "ksa:016:BR-KSA-70";
  const Site f{id, kRoot};
  const auto doc = [](std::string_view t) { return invoice("<cbc:IssueTime>" + std::string(t) + "</cbc:IssueTime>"); };
  // Only hh:mm:ss, with an optional Z, passes. 24:00:00, a fraction, a numeric zone, a leading
  // blank, a missing element and an empty one each give a finding at the root.
  expect_cases(id, {
      {"19:20:30", doc("19:20:30"), {}},
      {"19:20:30Z", doc("19:20:30Z"), {}},
      {"23:59:59", doc("23:59:59"), {}},
      {"24:00:00", doc("24:00:00"), {f}},
      {"19:20", doc("19:20"), {f}},
      {"fraction", doc("19:20:30.5"), {f}},
      {"zone", doc("19:20:30+03:00"), {f}},
      {"leading space", doc(" 19:20:30"), {f}},
      {"missing", invoice(""), {f}},
      {"empty", doc(""), {f}},
  });
  // A second, empty IssueTime is a duplicate value, not a second finding.
  EXPECT_EQ(failure_of(run_row(id, invoice("<cbc:IssueTime>10:00:00</cbc:IssueTime><cbc:IssueTime/>"))).kind,
            FailureKind(FailureKind::MultipleValues{}));
  // The message repeats the instruction after a closing quote mark, as the authority's does.
  const std::vector<RuleFinding> findings = findings_of_row(id, invoice(""));
  ASSERT_EQ(findings.size(), 1u);
  const std::string instruction =
      "The invoice must contain Invoice Issue Time (KSA-25). This value should be in the format: hh:mm:ss for time "
      "expressed in local time (eg 19:20:30) or hh:mm:ssZ for time expressed in UTC (eg 19:20:30Z).";
  EXPECT_EQ(findings[0].message, "[BR-KSA-70]-" + instruction + "\"" + instruction);
}

TEST(KsaDates, IssueDateNotInFuture) {
  const std::string id = "ksa:033:BR-KSA-04";
  // Findings are sited at the date element being checked.
  const Site f{id, kRoot + step("cbc", "IssueDate")};
  const auto doc = [](std::string_view d) { return invoice("<cbc:IssueDate>" + std::string(d) + "</cbc:IssueDate>"); };
  // 2024-05-02T22:00:00Z: local date 2024-05-03 at +03:00.
  const EvaluationInstant late{1714687200, 0, 3 * 3600};
  // At 22:00Z with +03:00 the local date is 2024-05-03, so that date passes and 2024-05-04 fails,
  // and text that is not a date gives no finding. A date with its own zone is compared in that
  // zone: at +05:00 it is still 2024-05-03, but at -01:00 it is 2024-05-02 21:00, so 2024-05-03
  // lies ahead.
  expect_cases(id, {
      {"local today", doc("2024-05-03"), {}},
      {"local tomorrow", doc("2024-05-04"), {f}},
      {"not a date", doc("2024-13-01"), {}},
      {"blanks trimmed", doc(" 2024-05-04 "), {f}},
      {"a zone of its own", doc("2024-05-03+05:00"), {}},
      {"a zone of its own, behind", doc("2024-05-03-01:00"), {f}},
  },
               late);
  // With an offset of 0 the current date is 2024-05-02, so 2024-05-03 is in the future.
  expect_cases(id, {{"offset 0: UTC today is 2024-05-02", doc("2024-05-03"), {f}}},
               EvaluationInstant{1714687200, 0, 0});
  // References' issue dates are checked as well.
  expect_cases(id, {{"nested", invoice("<cac:BillingReference><cbc:IssueDate>2030-01-01</cbc:IssueDate></cac:BillingReference>"),
                     {{id, kRoot + step("cac", "BillingReference") + step("cbc", "IssueDate")}}}});
  // A seven-digit year is a capacity failure for the whole evaluation, unlike the skipped
  // 2024-13-01.
  EXPECT_EQ(failure_of(run_row(id, doc("1234567-01-01"))).kind,
            FailureKind(FailureKind::CapacityExceeded{capacity::kDateYear}));
}

TEST(KsaDates, SupplyDateOrder) {
  const std::string id = "ksa:056:BR-KSA-36";
  // An empty supply string leaves ActualDeliveryDate out, while LatestDeliveryDate is always
  // written.
  const auto doc = [](std::string_view supply, std::string_view end) {
    std::string d = "<cac:Delivery>";
    if (!supply.empty()) d += "<cbc:ActualDeliveryDate>" + std::string(supply) + "</cbc:ActualDeliveryDate>";
    return invoice(d + "<cbc:LatestDeliveryDate>" + std::string(end) + "</cbc:LatestDeliveryDate></cac:Delivery>");
  };
  const Site f{id, kRoot + step("cac", "Delivery") + step("cbc", "LatestDeliveryDate")};
  // The end may equal the supply date but not come before it. A supply date not in yyyy-mm-dd
  // form, an end date in 1799 and a missing supply date each give no finding.
  expect_cases(id, {
      {"same day", doc("2024-05-01", "2024-05-01"), {}},
      {"end before supply", doc("2024-05-01", "2024-04-30"), {f}},
      {"later end", doc("2024-05-01", "2025-01-01"), {}},
      {"supply 2024-5-1 not compared", doc("2024-5-1", "2024-04-30"), {}},
      {"end in 1799 not compared", doc("2024-05-01", "1799-01-01"), {}},
      {"no supply date", doc("", "2000-01-01"), {}},
  });
}

TEST(KsaDates, DateForm) {
  const std::string id = "ksa:129:BR-KSA-F-01";
  const auto doc = [](std::string_view d) { return invoice("<cbc:IssueDate>" + std::string(d) + "</cbc:IssueDate>"); };
  const Site f{id, kRoot + step("cbc", "IssueDate")};
  // Only plain yyyy-mm-dd dates pass. 2100-02-29 passes, as a divisible-by-four leap test allows,
  // while 2023-02-29, 2024-04-31 and month 00 fail. 1999-12-31 fails although it is a real
  // calendar date. Leading blanks and zones are not accepted here.
  expect_cases(id, {
      {"2024-02-29", doc("2024-02-29"), {}},
      {"2023-02-29", doc("2023-02-29"), {f}},
      {"2100-02-29 (every fourth year)", doc("2100-02-29"), {}},
      {"1999-12-31", doc("1999-12-31"), {f}},
      {"2024-04-31", doc("2024-04-31"), {f}},
      {"2024-00-10", doc("2024-00-10"), {f}},
      {"leading space", doc(" 2024-01-01"), {f}},
      {"zone", doc("2024-01-01Z"), {f}},
  });
  // Every date element of the selection, in document order.
  const std::string all = invoice("<cbc:IssueDate>x</cbc:IssueDate><cbc:DueDate>y</cbc:DueDate>"
                                  "<cbc:TaxPointDate>2024-01-01</cbc:TaxPointDate><cac:Delivery>"
                                  "<cbc:ActualDeliveryDate>z</cbc:ActualDeliveryDate></cac:Delivery>");
  // Only the failing dates are reported, in document order. The valid TaxPointDate gives no site.
  EXPECT_EQ(finding_sites(findings_of_row(id, all)),
            (Sites{{id, kRoot + step("cbc", "IssueDate")},
                   {id, kRoot + step("cbc", "DueDate")},
                   {id, kRoot + step("cac", "Delivery") + step("cbc", "ActualDeliveryDate")}}));
}

TEST(KsaDates, PrepaymentTime) {
  const std::string id = "ksa:130:BR-KSA-F-05";
  // Builds an invoice with an IssueTime inside a line's DocumentReference.
  const auto doc = [](std::string_view t) {
    return invoice("<cac:InvoiceLine><cac:DocumentReference><cbc:IssueTime>" + std::string(t) +
                   "</cbc:IssueTime></cac:DocumentReference></cac:InvoiceLine>");
  };
  const Site f{id, kRoot + step("cac", "InvoiceLine") + step("cac", "DocumentReference") + step("cbc", "IssueTime")};
  // Unlike BR-KSA-70, these times may carry a fraction, Z or a numeric zone, may be 24:00:00, and
  // are trimmed. hh:mm, 25:00:00 and 24:00:01 give findings.
  expect_cases(id, {
      {"10:00:00", doc("10:00:00"), {}},
      {"with fraction and Z", doc("10:00:00.123Z"), {}},
      {"with zone", doc("10:00:00+03:00"), {}},
      {"24:00:00", doc("24:00:00"), {}},
      {"trimmed", doc(" 10:00:00 "), {}},
      {"10:00", doc("10:00"), {f}},
      {"25:00:00", doc("25:00:00"), {f}},
      {"24:00:01", doc("24:00:01"), {f}},
  });
  // 4097 fraction digits pass the rule's digit limit, so evaluation fails with kDecimalDigits
  // rather than giving a finding.
  EXPECT_EQ(failure_of(run_row(id, doc("10:00:00." + std::string(4097, '1')))).kind,
            FailureKind(FailureKind::CapacityExceeded{capacity::kDecimalDigits}));
}

}  // namespace
}  // namespace zerqana::rules
