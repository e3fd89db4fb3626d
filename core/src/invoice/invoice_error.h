// Errors of the invoice model: InvoiceError and the list of field issues that the
// invoice builder reports (ValidationError of ValidationIssue records).
//
// InvoiceError variants, in this order: Decimal (a DecimalError), Validation (a
// ValidationError), InvalidCountryCode, InvalidCurrencyCode, InvalidTimestamp,
// InvalidIssueDate (each the refused text), MissingSellerVat, MissingBuyerId,
// InvalidVatFormat. `to_string` gives the display text, `code` the C error code and
// `details` the JSON details value that the umbrella Error prints.
//
// Thread safety: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "decimal/decimal.h"
#include "error/variant_error.h"

namespace zerqana {

// What is wrong with a field.
enum class ValidationKind : std::uint8_t {
  Missing = 0,
  Empty = 1,
  InvalidFormat = 2,
  OutOfRange = 3,
  Mismatch = 4,
};

// Which field an issue is about.
enum class InvoiceField : std::uint8_t {
  Id = 0,
  Uuid = 1,
  IssueDateTime = 2,
  Currency = 3,
  PreviousInvoiceHash = 4,
  InvoiceCounter = 5,
  Seller = 6,
  LineItems = 7,
  PaymentMeansCode = 8,
  VatCategory = 9,
  LineItemDescription = 10,
  LineItemUnitCode = 11,
  LineItemQuantity = 12,
  LineItemUnitPrice = 13,
  LineItemTotalAmount = 14,
  LineItemVatRate = 15,
  LineItemVatAmount = 16,
  InvoiceLevelDiscount = 17,
  InvoiceLevelCharge = 18,
};

// "Missing", "InvalidFormat", ...: the display names.
std::string_view display_name(ValidationKind kind) noexcept;
// "missing", "invalid_format", ...: the JSON names.
std::string_view json_name(ValidationKind kind) noexcept;
// "Id", "LineItemQuantity", ...: the display names.
std::string_view display_name(InvoiceField field) noexcept;
// "id", "line_item_quantity", ...: the JSON names.
std::string_view json_name(InvoiceField field) noexcept;

// One problem found by the invoice checks.
struct ValidationIssue {
  // Zero-based index of the line item; absent for document-level issues.
  std::optional<std::size_t> line = std::nullopt;
  // The value that was given and the value the model computed; the builder leaves both
  // absent.
  std::optional<Decimal> supplied = std::nullopt;
  std::optional<Decimal> expected = std::nullopt;
  ValidationKind kind = ValidationKind::Missing;
  InvoiceField field = InvoiceField::Id;

  friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
};

// The issues of one check run, in the order the checks found them.
struct ValidationError {
  std::vector<ValidationIssue> issues;

  // "invoice validation failed", then "; {field}: {kind}" per issue, with " at line {n}"
  // (n counted from 1) and ", supplied {}, expected {}" when both values are present.
  std::string to_string() const;

  friend bool operator==(const ValidationError&, const ValidationError&) = default;
};

struct InvoiceErrorRecords {
  struct Decimal {
    DecimalError error;
    friend bool operator==(const Decimal&, const Decimal&) = default;
  };
  struct Validation {
    ValidationError error;
    friend bool operator==(const Validation&, const Validation&) = default;
  };
  struct InvalidCountryCode {
    std::string value;
    friend bool operator==(const InvalidCountryCode&, const InvalidCountryCode&) = default;
  };
  struct InvalidCurrencyCode {
    std::string value;
    friend bool operator==(const InvalidCurrencyCode&, const InvalidCurrencyCode&) = default;
  };
  struct InvalidTimestamp {
    std::string value;
    friend bool operator==(const InvalidTimestamp&, const InvalidTimestamp&) = default;
  };
  struct InvalidIssueDate {
    std::string value;
    friend bool operator==(const InvalidIssueDate&, const InvalidIssueDate&) = default;
  };
  struct MissingSellerVat {
    friend bool operator==(const MissingSellerVat&, const MissingSellerVat&) = default;
  };
  struct MissingBuyerId {
    friend bool operator==(const MissingBuyerId&, const MissingBuyerId&) = default;
  };
  struct InvalidVatFormat {
    friend bool operator==(const InvalidVatFormat&, const InvalidVatFormat&) = default;
  };

  using Value = std::variant<Decimal, Validation, InvalidCountryCode, InvalidCurrencyCode,
                             InvalidTimestamp, InvalidIssueDate, MissingSellerVat,
                             MissingBuyerId, InvalidVatFormat>;
};

class InvoiceError : public VariantError<InvoiceErrorRecords> {
 public:
  using VariantError::VariantError;
  InvoiceError(DecimalError error) : VariantError(Decimal{error}) {}     // NOLINT
  InvoiceError(ValidationError error) : VariantError(Validation{std::move(error)}) {}  // NOLINT

  // Display text: the DecimalError text, the ValidationError text, "Invalid country
  // code: {}", "Invalid currency code: {}", "Invalid invoice timestamp: {}", "Invalid
  // invoice date: {}", "Missing VAT ID for seller", "Missing Buyer ID for buyer",
  // "Invalid VAT ID format".
  std::string to_string() const;

  // The C error code: validation failed (2) for Validation, else invalid argument (1).
  std::uint32_t code() const noexcept;
  // JSON details value (keys sorted when printed); never fails.
  nlohmann::json details() const;
};

}  // namespace zerqana
