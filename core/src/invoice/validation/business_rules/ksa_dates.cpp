// Family 18, KSA date checks: 6 rows of stage ksa on dates and times.
//
//   sub 0  BR-KSA-98    a simplified invoice is submitted within 24 hours of its issue
//   sub 1  BR-KSA-70    the issue time is hh:mm:ss or hh:mm:ssZ
//   sub 2  BR-KSA-04    no issue date lies after today (local date at the default offset)
//   sub 3  BR-KSA-36    the supply end date is not before the supply date
//   sub 4  BR-KSA-F-01  every date is YYYY-MM-DD from 2000 on (the authority's own leap
//                       test: every fourth year, so 2100-02-29 passes)
//   sub 5  BR-KSA-F-05  a prepayment issue time is an XML Schema time
//
// Subs 0 and 2 read the run's evaluation instant (never the clock). The fixed forms are
// matched by hand rather than by the regex engine: each is a short run of fixed-width
// fields, and a hand matcher can refuse an overlong digit run without reading it.
#include "invoice/validation/business_rules/ksa_dates.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "invoice/calendar.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/whitespace.h"

namespace zerqana::rules {
namespace ksa_dates {
namespace {

constexpr std::size_t kMaxYearDigits = 6;
constexpr std::size_t kMaxFractionDigits = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool digits_at(std::string_view s, std::size_t at, std::size_t count) {
  if (at > s.size() || s.size() - at < count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_digit(s[at + i])) return false;
  }
  return true;
}

// The value of `count` digits at `at` (already checked, count at most 6).
std::int32_t value_at(std::string_view s, std::size_t at, std::size_t count) {
  std::int32_t v = 0;
  for (std::size_t i = 0; i < count; ++i) v = v * 10 + (s[at + i] - '0');
  return v;
}

// Whether `zone` is "", "Z" or a sign, two digits, ":" and two digits.
bool zone_form(std::string_view zone) {
  if (zone.empty() || zone == "Z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits_at(zone, 1, 2) && zone[3] == ':' &&
         digits_at(zone, 4, 2);
}

// The offset of a zone in its form; InvalidDateTime for hours above 14 or minutes above 59.
RuleResult<std::optional<std::int32_t>> zone_offset(std::string_view zone) {
  if (zone.empty()) return std::optional<std::int32_t>{};
  if (zone == "Z") return std::optional<std::int32_t>(0);
  const std::int32_t hh = value_at(zone, 1, 2);
  const std::int32_t mm = value_at(zone, 4, 2);
  if (hh > 14 || mm > 59) return Err(FailureKind::InvalidDateTime{});
  const std::int32_t offset = hh * 3'600 + mm * 60;
  return std::optional<std::int32_t>(zone[0] == '-' ? -offset : offset);
}

}  // namespace

RuleResult<ParsedDate> parse_date(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t year_at = negative ? 1 : 0;
  std::size_t year_end = year_at;
  while (year_end < text.size() && is_digit(text[year_end])) ++year_end;
  const std::size_t year_digits = year_end - year_at;
  const std::size_t rest = year_end;
  if (year_digits < 4 || !(text.size() >= rest + 6 && text[rest] == '-' && digits_at(text, rest + 1, 2) &&
                           text[rest + 3] == '-' && digits_at(text, rest + 4, 2)) ||
      !zone_form(text.substr(rest + 6))) {
    return Err(FailureKind::InvalidDateTime{});
  }
  if (year_digits > 4 && text[year_at] == '0') return Err(FailureKind::InvalidDateTime{});
  if (year_digits > kMaxYearDigits) return Err(FailureKind::CapacityExceeded{capacity::kDateYear});
  std::int64_t year = value_at(text, year_at, year_digits);
  if (negative) year = -year;
  if (year < calendar::kMinYear || year > calendar::kMaxYear) {
    return Err(FailureKind::CapacityExceeded{capacity::kDateYear});
  }
  const std::int32_t month = value_at(text, rest + 1, 2);
  const std::int32_t day = value_at(text, rest + 4, 2);
  if (!calendar::is_valid_date(year, month, day)) return Err(FailureKind::InvalidDateTime{});
  ZQ_ASSIGN_OR_RETURN(std::optional<std::int32_t> offset, zone_offset(text.substr(rest + 6)));
  return ParsedDate{{year, static_cast<unsigned>(month), static_cast<unsigned>(day)}, offset};
}

RuleResult<ParsedTime> parse_time(std::string_view text, std::size_t max_digits) {
  if (!(digits_at(text, 0, 2) && text.size() >= 8 && text[2] == ':' && digits_at(text, 3, 2) && text[5] == ':' &&
        digits_at(text, 6, 2))) {
    return Err(FailureKind::InvalidDateTime{});
  }
  std::size_t at = 8;
  std::size_t fraction_digits = 0;
  if (at < text.size() && text[at] == '.') {
    while (at + 1 + fraction_digits < text.size() && is_digit(text[at + 1 + fraction_digits])) ++fraction_digits;
    if (fraction_digits == 0) return Err(FailureKind::InvalidDateTime{});
  }
  const std::string_view zone = text.substr(fraction_digits == 0 ? at : at + 1 + fraction_digits);
  if (!zone_form(zone)) return Err(FailureKind::InvalidDateTime{});
  if (fraction_digits > max_digits) return Err(FailureKind::CapacityExceeded{capacity::kDecimalDigits});
  // Digits past the ninth are dropped, not rounded.
  const std::string_view fraction_text =
      fraction_digits == 0 ? std::string_view("0") : text.substr(at, 1 + std::min(fraction_digits, kMaxFractionDigits));
  ZQ_ASSIGN_OR_RETURN(ExactDecimal fraction, ExactDecimal::parse(fraction_text, max_digits));
  const std::int32_t hours = value_at(text, 0, 2);
  const std::int32_t minutes = value_at(text, 3, 2);
  const std::int32_t seconds = value_at(text, 6, 2);
  if (hours > 24 || minutes > 59 || seconds > 59) return Err(FailureKind::InvalidDateTime{});
  const bool next_day = hours == 24;
  if (next_day && (minutes != 0 || seconds != 0 || !fraction.is_zero())) return Err(FailureKind::InvalidDateTime{});
  ZQ_ASSIGN_OR_RETURN(std::optional<std::int32_t> offset, zone_offset(zone));
  return ParsedTime{(next_day ? 0 : hours) * 3'600 + minutes * 60 + seconds, std::move(fraction), next_day, offset};
}

std::optional<LexicalDate> lexical_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits_at(text, 0, 4) || !digits_at(text, 5, 2) ||
      !digits_at(text, 8, 2)) {
    return std::nullopt;
  }
  return LexicalDate{static_cast<unsigned>(value_at(text, 0, 4)), static_cast<unsigned>(value_at(text, 5, 2)),
                     static_cast<unsigned>(value_at(text, 8, 2))};
}

bool delivery_calendar(std::string_view text) {
  const std::optional<LexicalDate> d = lexical_date(text);
  return d && d->year >= 1'800 && d->year <= 2'099 && calendar::is_valid_date(d->year, d->month, d->day);
}

}  // namespace ksa_dates

namespace families {
namespace {

using ksa_dates::parse_date;
using ksa_dates::parse_time;

constexpr std::int64_t kSecondsPerDay = 86'400;

constexpr QName kLatestDelivery[] = {{ns::kCac, "Delivery"}, {ns::kCbc, "LatestDeliveryDate"}};
constexpr QName kActualDelivery[] = {{ns::kCac, "Delivery"}, {ns::kCbc, "ActualDeliveryDate"}};
constexpr QName kPrepaymentTime[] = {{ns::kCac, "InvoiceLine"}, {ns::kCac, "DocumentReference"},
                                     {ns::kCbc, "IssueTime"}};

std::int64_t day_number(const calendar::CivilDate& d) { return calendar::days_from_civil(d.year, d.month, d.day); }

bool simplified_root(const XmlView& view, ElementIndex root) {
  for (ElementIndex code : view.children(root, qname(ns::kCbc, "InvoiceTypeCode"))) {
    const std::optional<std::string_view> name = view.attribute(code, "name");
    if (name && name->starts_with("02")) return true;
  }
  return false;
}

RuleResult<bool> submission_window(const Facts& facts, ElementIndex root) {
  const XmlView& view = facts.view();
  if (!simplified_root(view, root)) return true;
  const std::span<const ElementIndex> dates = view.children(root, qname(ns::kCbc, "IssueDate"));
  const std::span<const ElementIndex> times = view.children(root, qname(ns::kCbc, "IssueTime"));
  if (dates.empty() || times.empty()) return true;
  if (dates.size() > 1 || times.size() > 1) return Err(FailureKind::MultipleValues{});
  std::string joined(view.element(dates.front()).text);
  joined.append("T").append(view.element(times.front()).text);
  const std::string_view whole = trim_xml_whitespace(joined);
  const std::size_t t = whole.find('T');
  ZQ_ASSIGN_OR_RETURN(ksa_dates::ParsedDate date, parse_date(whole.substr(0, t)));
  if (date.offset) return Err(FailureKind::InvalidDateTime{});
  ZQ_ASSIGN_OR_RETURN(ksa_dates::ParsedTime time, parse_time(whole.substr(t + 1), facts.max_decimal_digits()));
  std::int64_t day = day_number(date.date);
  if (time.next_day) {
    if (day == calendar::kMaxDay) return Err(FailureKind::CapacityExceeded{capacity::kDateYear});
    ++day;
  }
  const EvaluationInstant& now = facts.evaluated_at();
  const std::size_t digits = facts.max_decimal_digits();
  const std::int64_t offset = time.offset.value_or(now.offset_seconds);
  ZQ_ASSIGN_OR_RETURN(
      ExactDecimal issue,
      ExactDecimal::add(ExactDecimal::from_i64(day * kSecondsPerDay + time.seconds - offset), time.fraction, digits));
  // The instant is the caller's: keep its arithmetic exact whatever its magnitude.
  RuleResult<ExactDecimal> threshold =
      ExactDecimal::subtract(ExactDecimal::from_i64(now.utc_seconds), ExactDecimal::from_i64(kSecondsPerDay), digits);
  if (!threshold) return Err(std::move(threshold).error());
  ZQ_ASSIGN_OR_RETURN(ExactDecimal nanos, ExactDecimal::scale_down(ExactDecimal::from_i64(now.nanoseconds), 9, digits));
  threshold = ExactDecimal::add(*threshold, nanos, digits);
  if (!threshold) return Err(std::move(threshold).error());
  return issue >= *threshold;
}

// hh:mm:ss with hours 00 to 23, optionally followed by "Z".
bool issue_time_form(std::string_view s) {
  if (s.size() == 9 && s[8] == 'Z') s.remove_suffix(1);
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
  const auto d = [&](std::size_t i, char hi) { return s[i] >= '0' && s[i] <= hi; };
  const bool hours = (d(0, '1') && d(1, '9')) || (s[0] == '2' && d(1, '3'));
  return hours && d(3, '5') && d(4, '9') && d(6, '5') && d(7, '9');
}

RuleResult<bool> issue_time(const XmlView& view, ElementIndex root) {
  const std::span<const ElementIndex> times = view.children(root, qname(ns::kCbc, "IssueTime"));
  bool any_text = false;
  for (ElementIndex t : times) any_text = any_text || !view.element(t).text.empty();
  if (!any_text) return false;
  if (times.size() > 1) return Err(FailureKind::MultipleValues{});
  return issue_time_form(view.element(times.front()).text);
}

// Seconds since the epoch at the start of today's local date at the default offset.
RuleResult<std::int64_t> today_start(const EvaluationInstant& now) {
  std::int64_t local = 0;
  if (__builtin_add_overflow(now.utc_seconds, static_cast<std::int64_t>(now.offset_seconds), &local)) {
    return Err(FailureKind::CapacityExceeded{capacity::kDateYear});
  }
  std::int64_t day = local / kSecondsPerDay;
  if (local % kSecondsPerDay < 0) --day;
  // An instant whose local date lies outside the calendar has no today.
  if (day < calendar::kMinDay || day > calendar::kMaxDay) {
    return Err(FailureKind::CapacityExceeded{capacity::kDateYear});
  }
  return day * kSecondsPerDay - now.offset_seconds;
}

RuleResult<bool> issue_date_not_future(const Facts& facts, ElementIndex node) {
  RuleResult<ksa_dates::ParsedDate> date = parse_date(trim_xml_whitespace(facts.view().element(node).text));
  if (!date) {
    if (std::holds_alternative<FailureKind::InvalidDateTime>(date.error().value())) return true;
    return Err(std::move(date).error());
  }
  const EvaluationInstant& now = facts.evaluated_at();
  const std::int64_t issue_start = day_number(date->date) * kSecondsPerDay - date->offset.value_or(now.offset_seconds);
  ZQ_ASSIGN_OR_RETURN(std::int64_t today, today_start(now));
  return issue_start <= today;
}

// What a delivery's supply date gives the supply order check of each of its end dates:
// nothing to compare (no date, a blank one, or one outside the delivery calendar), or the
// parsed date. Kept per delivery for the run: one delivery may hold many end dates and a
// long supply date.
struct SupplyDates {
  std::unordered_map<ElementIndex, RuleResult<std::optional<RuleResult<ksa_dates::ParsedDate>>>> by_delivery;
};

RuleResult<std::optional<RuleResult<ksa_dates::ParsedDate>>> supply_date(const XmlView& view, ElementIndex delivery) {
  using Kept = std::optional<RuleResult<ksa_dates::ParsedDate>>;
  const std::span<const ElementIndex> supply = view.children(delivery, qname(ns::kCbc, "ActualDeliveryDate"));
  if (supply.empty()) return Kept();
  if (supply.size() > 1) return Err(FailureKind::MultipleValues{});
  const std::string_view supply_text = view.element(supply.front()).text;
  if (xml::is_blank(supply_text) || !ksa_dates::delivery_calendar(supply_text)) return Kept();
  return Kept(parse_date(supply_text));
}

RuleResult<bool> supply_order(Facts& facts, ElementIndex end_node) {
  const XmlView& view = facts.view();
  const std::optional<ElementIndex> delivery = view.element(end_node).parent;
  if (!delivery) throw std::logic_error("a supply end date without its delivery");
  const auto& supply = kept_in(facts.memo<SupplyDates>().by_delivery, *delivery, [&] { return supply_date(view, *delivery); });
  if (!supply) return Err(supply.error());
  if (!*supply) return true;
  const std::string_view end_text = view.element(end_node).text;
  if (!ksa_dates::delivery_calendar(end_text)) return true;
  const RuleResult<ksa_dates::ParsedDate>& start = **supply;
  if (!start) return Err(start.error());
  ZQ_ASSIGN_OR_RETURN(ksa_dates::ParsedDate end, parse_date(end_text));
  return day_number(end.date) >= day_number(start->date);
}

// YYYY-MM-DD from 2000 on; February has 29 days in every fourth year, as the authority's
// rule counts (no century exception).
bool date_form(std::string_view text) {
  const std::optional<ksa_dates::LexicalDate> d = ksa_dates::lexical_date(text);
  if (!d || d->year < 2'000 || d->month < 1 || d->month > 12 || d->day < 1) return false;
  const unsigned length = d->month == 2 ? (d->year % 4 == 0 ? 29 : 28) : calendar::days_in_month(2001, d->month);
  return d->day <= length;
}

RuleResult<bool> prepayment_time(const Facts& facts, ElementIndex node) {
  RuleResult<ksa_dates::ParsedTime> time =
      parse_time(trim_xml_whitespace(facts.view().element(node).text), facts.max_decimal_digits());
  if (time) return true;
  if (std::holds_alternative<FailureKind::InvalidDateTime>(time.error().value())) return false;
  return Err(std::move(time).error());
}

ContextList every(const XmlView& view, std::string_view local_name) {
  const std::span<const ElementIndex> all = view.all(ns::kCbc, local_name);
  return ContextList(all);
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0: case 1: return document_root(view);
    case 2: return every(view, "IssueDate");
    case 3: return view.all_path(kLatestDelivery);
    case 4: {
      ContextList out = joined(every(view, "IssueDate"), every(view, "DueDate"));
      out = joined(out, every(view, "TaxPointDate"));
      out = joined(out, view.all_path(kActualDelivery));
      return joined(out, view.all_path(kLatestDelivery));
    }
    case 5: return view.all_path(kPrepaymentTime);
    default: throw std::logic_error("KSA date check: unknown sub-index");
  }
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0: return submission_window(facts, context);
    case 1: return issue_time(view, context);
    case 2: return issue_date_not_future(facts, context);
    case 3: return supply_order(facts, context);
    case 4: return date_form(view.element(context).text);
    case 5: return prepayment_time(facts, context);
    default: throw std::logic_error("KSA date check: unknown sub-index");
  }
}

}  // namespace

const Family kKsaDates{&contexts, &passes};

}  // namespace families
}  // namespace zerqana::rules
