// Display, code and details of InvoiceError and the names of its field issues.
#include "invoice/invoice_error.h"

#include <array>

#include <nlohmann/json.hpp>

#include "error/error_code.h"

namespace zerqana {
namespace {

// Pairs the text used in to_string with the snake_case name used as a JSON value, for one enum
// value.
struct Names {
  std::string_view display;
  std::string_view json;
};

// Row i belongs to the ValidationKind whose underlying value is i, so the rows must follow the
// enum's order.
constexpr std::array<Names, 5> kKindNames = {{
    {"Missing", "missing"},
    {"Empty", "empty"},
    {"InvalidFormat", "invalid_format"},
    {"OutOfRange", "out_of_range"},
    {"Mismatch", "mismatch"},
}};
// Ties the row count to the last enumerator, so a kind added after Mismatch without a row stops
// the build; it checks the count, not the order.
static_assert(kKindNames.size() == static_cast<std::size_t>(ValidationKind::Mismatch) + 1);

// These rows are indexed by InvoiceField value in the same way: LineItemQuantity is 12, so it must
// sit at index 12 of these 19 rows.
constexpr std::array<Names, 19> kFieldNames = {{
    {"Id", "id"},
    {"Uuid", "uuid"},
    {"IssueDateTime", "issue_date_time"},
    {"Currency", "currency"},
    {"PreviousInvoiceHash", "previous_invoice_hash"},
    {"InvoiceCounter", "invoice_counter"},
    {"Seller", "seller"},
    {"LineItems", "line_items"},
    {"PaymentMeansCode", "payment_means_code"},
    {"VatCategory", "vat_category"},
    {"LineItemDescription", "line_item_description"},
    {"LineItemUnitCode", "line_item_unit_code"},
    {"LineItemQuantity", "line_item_quantity"},
    {"LineItemUnitPrice", "line_item_unit_price"},
    {"LineItemTotalAmount", "line_item_total_amount"},
    {"LineItemVatRate", "line_item_vat_rate"},
    {"LineItemVatAmount", "line_item_vat_amount"},
    {"InvoiceLevelDiscount", "invoice_level_discount"},
    {"InvoiceLevelCharge", "invoice_level_charge"},
}};
static_assert(kFieldNames.size() == static_cast<std::size_t>(InvoiceField::InvoiceLevelCharge) + 1);

// Out-of-range enum values (only reachable through a bad cast) show as the first entry
// rather than reading past the table.
template <std::size_t N, class E>
const Names& names_of(const std::array<Names, N>& table, E value) {
  // The enum's underlying value is the index, and any value of N or more gets row 0; for example,
  // an InvoiceField of 19 shows as Id and id.
  const auto i = static_cast<std::size_t>(value);
  return i < N ? table[i] : table[0];
}

// An absent value becomes JSON null rather than a missing key, so every issue object has the same
// five keys; a present value is the decimal's text, not a JSON number.
nlohmann::json optional_decimal(const std::optional<Decimal>& value) {
  return value ? nlohmann::json(value->to_string()) : nlohmann::json(nullptr);
}

// Builds the details of the variants that carry the refused text, for example {"type":
// "invalid_currency_code", "value": "XYZ"}.
nlohmann::json value_details(std::string_view type, const std::string& value) {
  nlohmann::json out = nlohmann::json::object();
  out["type"] = type;
  out["value"] = value;
  return out;
}

nlohmann::json type_only(std::string_view type) {
  nlohmann::json out = nlohmann::json::object();
  out["type"] = type;
  return out;
}

}  // namespace

// Each lookup can be noexcept because names_of only reads an index inside its table.
std::string_view display_name(ValidationKind kind) noexcept { return names_of(kKindNames, kind).display; }
std::string_view json_name(ValidationKind kind) noexcept { return names_of(kKindNames, kind).json; }
std::string_view display_name(InvoiceField field) noexcept { return names_of(kFieldNames, field).display; }
std::string_view json_name(InvoiceField field) noexcept { return names_of(kFieldNames, field).json; }

std::string ValidationError::to_string() const {
  std::string out = "invoice validation failed";
  for (const ValidationIssue& issue : issues) {
    out += "; ";
    out += display_name(issue.field);
    out += ": ";
    out += display_name(issue.kind);
    if (issue.line) out += " at line " + std::to_string(*issue.line + 1);
    // The two values are printed only as a pair, and one of them alone is left out of the text.
    if (issue.supplied && issue.expected) {
      out += ", supplied " + issue.supplied->to_string() + ", expected " + issue.expected->to_string();
    }
  }
  return out;
}

// The Decimal and Validation variants give their inner error's own text, and the four
// text-carrying variants append the refused value to a fixed prefix.
std::string InvoiceError::to_string() const {
  return std::visit(
      Overload{
          [](const Decimal& v) { return v.error.to_string(); },
          [](const Validation& v) { return v.error.to_string(); },
          [](const InvalidCountryCode& v) { return "Invalid country code: " + v.value; },
          [](const InvalidCurrencyCode& v) { return "Invalid currency code: " + v.value; },
          [](const InvalidTimestamp& v) { return "Invalid invoice timestamp: " + v.value; },
          [](const InvalidIssueDate& v) { return "Invalid invoice date: " + v.value; },
          [](const MissingSellerVat&) { return std::string("Missing VAT ID for seller"); },
          [](const MissingBuyerId&) { return std::string("Missing Buyer ID for buyer"); },
          [](const InvalidVatFormat&) { return std::string("Invalid VAT ID format"); },
      },
      value_);
}

// Every object built here has a type key naming the variant, and the Decimal variant returns the
// DecimalError details as they are.
nlohmann::json InvoiceError::details() const {
  return std::visit(
      Overload{
          [](const Decimal& v) { return v.error.details(); },
          [](const Validation& v) {
            // A list with no issues gives an empty array under issues, never null.
            nlohmann::json issues = nlohmann::json::array();
            for (const ValidationIssue& issue : v.error.issues) {
              nlohmann::json item = nlohmann::json::object();
              item["expected"] = optional_decimal(issue.expected);
              item["field"] = json_name(issue.field);
              item["kind"] = json_name(issue.kind);
              // Unlike the display text, the index stays zero-based here, and document-level
              // issues get null.
              item["line_item_index"] = issue.line ? nlohmann::json(*issue.line) : nlohmann::json(nullptr);
              item["supplied"] = optional_decimal(issue.supplied);
              issues.push_back(std::move(item));
            }
            nlohmann::json out = nlohmann::json::object();
            out["issues"] = std::move(issues);
            out["type"] = "invoice_validation";
            return out;
          },
          [](const InvalidCountryCode& v) { return value_details("invalid_country_code", v.value); },
          [](const InvalidCurrencyCode& v) { return value_details("invalid_currency_code", v.value); },
          [](const InvalidTimestamp& v) { return value_details("invalid_timestamp", v.value); },
          [](const InvalidIssueDate& v) { return value_details("invalid_issue_date", v.value); },
          [](const MissingSellerVat&) { return type_only("missing_seller_vat"); },
          [](const MissingBuyerId&) { return type_only("missing_buyer_id"); },
          [](const InvalidVatFormat&) { return type_only("invalid_vat_format"); },
      },
      value_);
}

std::uint32_t InvoiceError::code() const noexcept {
  // Only Validation maps to kValidationFailed, while Decimal and every format or missing-value
  // variant fall to kInvalidArgument.
  return get_if<Validation>() ? error_code::kValidationFailed : error_code::kInvalidArgument;
}

}  // namespace zerqana
