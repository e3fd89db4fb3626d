/*
 * Exercises the parse and format functions for timestamps, times and dates under strftime-style
 * format strings. An accepted text is formatted back in canonical form, with fields zero-padded. A
 * rejected text yields a DateTimeFault that tells why. TooShort means the text ended before the
 * format, and TooLong means text was left over. Invalid means a character did not fit, and
 * OutOfRange means a field value was impossible. Format errors and conflicting fields have their
 * own faults.
 */
#include "invoice/datetime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zerqana::invoice {
namespace {

struct TimestampCase {
  const char* text;
  std::optional<DateTimeFault> fault;  // none: accepted
  const char* canonical;               // formatted again when accepted
};

TEST(InvoiceDateTime, TimestampTable) {
  // One-digit fields are accepted and padded on output, so year 0 prints as "0000". Extra trailing
  // text gives TooLong, while a wrong character where Z belongs gives Invalid.
  const TimestampCase cases[] = {
      {"2024-01-15T10:30:00Z", std::nullopt, "2024-01-15T10:30:00Z"},
      {"2024-02-29T23:59:59Z", std::nullopt, "2024-02-29T23:59:59Z"},  // leap day
      {"2000-02-29T00:00:00Z", std::nullopt, "2000-02-29T00:00:00Z"},  // 400-year leap day
      {"2024-1-5T1:2:3Z", std::nullopt, "2024-01-05T01:02:03Z"},       // one-digit fields
      {"0-01-01T00:00:00Z", std::nullopt, "0000-01-01T00:00:00Z"},
      {"2023-02-29T10:00:00Z", DateTimeFault::OutOfRange, nullptr},   // no leap day
      {"1900-02-29T10:00:00Z", DateTimeFault::OutOfRange, nullptr},   // century, no leap day
      {"2024-04-31T10:00:00Z", DateTimeFault::OutOfRange, nullptr},
      {"2024-13-01T10:00:00Z", DateTimeFault::OutOfRange, nullptr},
      {"2024-00-01T10:00:00Z", DateTimeFault::OutOfRange, nullptr},
      {"2024-01-15T24:00:00Z", DateTimeFault::OutOfRange, nullptr},
      {"2024-01-15T10:60:00Z", DateTimeFault::OutOfRange, nullptr},
      {"2024-12-31T23:59:60Z", DateTimeFault::OutOfRange, nullptr},   // no leap seconds
      {"2024-01-15T10:30:00", DateTimeFault::TooShort, nullptr},      // missing Z
      {"2024-01-15T10:30:00.5Z", DateTimeFault::Invalid, nullptr},    // fraction
      {"2024-01-15T10:30:00+03:00", DateTimeFault::Invalid, nullptr}, // offset instead of Z
      {"2024-01-15T10:30:00Z+03:00", DateTimeFault::TooLong, nullptr},
      {"2024-01-15T10:30:00ZZ", DateTimeFault::TooLong, nullptr},
      {"2024-01-15 10:30:00Z", DateTimeFault::Invalid, nullptr},
      {"2024-01-15t10:30:00Z", DateTimeFault::Invalid, nullptr},
      {"2024-01-15T10:30:00z", DateTimeFault::Invalid, nullptr},
      {"2024-01-15T 10:30:00Z", DateTimeFault::Invalid, nullptr},
      {"+2024-01-15T10:30:00Z", DateTimeFault::Invalid, nullptr},
      {"20240-01-15T10:30:00Z", DateTimeFault::Invalid, nullptr},
      {"2024-001-15T10:30:00Z", DateTimeFault::OutOfRange, nullptr},
      {"2024-01-15T10:30", DateTimeFault::TooShort, nullptr},
      {"2024-01-15T10:30:", DateTimeFault::TooShort, nullptr},
      {"", DateTimeFault::TooShort, nullptr},
      {"\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4-01-15T10:30:00Z", DateTimeFault::Invalid, nullptr},  // Arabic-Indic digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_datetime(c.text, kTimestampFormat);
    if (c.fault) {
      ASSERT_FALSE(r.ok());
      // Faults are compared through fault_name so a failure prints readable names.
      EXPECT_EQ(fault_name(r.error()), fault_name(*c.fault));
    } else {
      // gtest evaluates the streamed message only when the assertion fails, so error() is read
      // only on a failed parse.
      ASSERT_TRUE(r.ok()) << fault_name(r.error());
      EXPECT_EQ(format_datetime(*r, kTimestampFormat), c.canonical);
    }
  }
}

TEST(InvoiceDateTime, TimeAndDateFormats) {
  auto t = parse_time("10:30:00", kTimeFormat);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(format_time(*t, kTimeFormat), "10:30:00");
  // kTimeFormat ends after the seconds, so a fraction or a Z is leftover text.
  EXPECT_EQ(parse_time("10:30:00.5", kTimeFormat).error(), DateTimeFault::TooLong);
  EXPECT_EQ(parse_time("10:30:00Z", kTimeFormat).error(), DateTimeFault::TooLong);
  EXPECT_EQ(parse_time("25:00:00", kTimeFormat).error(), DateTimeFault::OutOfRange);
  // With "%H:%M" the seconds default to 0, but "%H" alone is NotEnough to build a time.
  EXPECT_EQ(parse_time("10:30", "%H:%M").value(), (CivilTime{10, 30, 0}));
  EXPECT_EQ(parse_time("10", "%H").error(), DateTimeFault::NotEnough);

  EXPECT_EQ(parse_date("2024-02-30", kDateFormat).error(), DateTimeFault::OutOfRange);
  EXPECT_EQ(parse_date("2024-02", "%Y-%m").error(), DateTimeFault::NotEnough);
  EXPECT_EQ(format_date(parse_date("2024-2-3", "%F").value(), kDateFormat), "2024-02-03");
  EXPECT_EQ(parse_datetime("2024-01-15 10:30:00", "%F %T").value(),
            (CivilDateTime{{2024, 1, 15}, {10, 30, 0}}));
}

TEST(InvoiceDateTime, FormatFaults) {
  // A field given twice must agree: a repeated 2024 is accepted, while 2023 against 2024 is
  // Impossible.
  EXPECT_EQ(parse_date("2024-01-15 2024", "%F %Y").value().year, 2024);
  EXPECT_EQ(parse_date("2024-01-15 2023", "%F %Y").error(), DateTimeFault::Impossible);
  // A trailing '%' and the unknown %Q are format faults, while "%%" matches one literal '%'.
  EXPECT_EQ(parse_date("2024", "%Y%").error(), DateTimeFault::BadFormat);
  EXPECT_EQ(parse_date("2024", "%Q").error(), DateTimeFault::BadFormat);
  EXPECT_EQ(parse_date("100%-2024-01-15", "100%%-%F").value(), (CivilDate{2024, 1, 15}));
  EXPECT_EQ(fault_display(DateTimeFault::OutOfRange), "ParseError(OutOfRange)");
  // Formatting a date with a time specifier throws rather than returning a fault.
  EXPECT_THROW(format_date(CivilDate{}, "%H"), std::invalid_argument);
}

}  // namespace
}  // namespace zerqana::invoice
