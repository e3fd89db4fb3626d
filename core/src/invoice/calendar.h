// The proleptic Gregorian calendar on 64-bit day numbers, for every part of the library
// that turns dates into instants (QR timestamps, the date rules).
//
// Day numbers count from 1970-01-01 (day 0). The supported years are kMinYear to kMaxYear
// (-262,143 to 262,142, year 0 being 1 BC), wider than std::chrono::year's +-32,767 so
// that any year a document may write in six digits can be placed on the time line.
// Inside that range the conversions are exact and cannot overflow.
//
// Thread safety: constexpr pure functions.
#pragma once

#include <cstdint>

namespace zerqana::calendar {

inline constexpr std::int64_t kMinYear = -262'143;
inline constexpr std::int64_t kMaxYear = 262'142;

struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1 to 12
  unsigned day = 1;    // 1 to 31
  friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr bool is_leap_year(std::int64_t y) noexcept {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days in the month; `m` must be 1 to 12.
constexpr unsigned days_in_month(std::int64_t y, unsigned m) noexcept {
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

// Whether year, month and day name a day of the calendar (the year range not checked).
constexpr bool is_valid_date(std::int64_t y, std::int64_t m, std::int64_t d) noexcept {
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, static_cast<unsigned>(m));
}

// Days since 1970-01-01 of a valid date (negative before it).
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The date of a day number (the inverse of days_from_civil).
constexpr CivilDate civil_from_days(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return CivilDate{static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// The first and last day numbers of the supported range.
inline constexpr std::int64_t kMinDay = days_from_civil(kMinYear, 1, 1);
inline constexpr std::int64_t kMaxDay = days_from_civil(kMaxYear, 12, 31);

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(civil_from_days(kMinDay) == CivilDate{kMinYear, 1, 1});
static_assert(civil_from_days(kMaxDay) == CivilDate{kMaxYear, 12, 31});

}  // namespace zerqana::calendar
