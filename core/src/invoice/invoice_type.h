// InvoiceType: which kind of document an invoice is (tax invoice, prepayment invoice,
// credit note, debit note), whether it is standard or simplified, and for credit and
// debit notes the original invoice being corrected and why.
//
// The kind's three-digit UNTDID 1001 code and the two-digit sub-type prefix of the
// transaction code come from the tables below. A credit or debit note always carries its
// original reference and reason; the other kinds never do.
//
// Thread safety: plain values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "invoice/invoice_error.h"
#include "result.h"

namespace zerqana::invoice {

// Standard (business to business, "01") or simplified (business to consumer, "02").
enum class InvoiceSubType : std::uint8_t {
  Standard = 0,
  Simplified = 1,
};

inline constexpr std::array<std::string_view, 2> kSubTypeCodes = {"01", "02"};

constexpr std::string_view sub_type_code(InvoiceSubType sub_type) {
  return kSubTypeCodes.at(static_cast<std::size_t>(sub_type));
}

// The invoice a credit or debit note corrects.
struct OriginalInvoiceRef {
  std::string id;                         // the original invoice number
  std::optional<std::string> uuid;
  std::optional<std::string> issue_date;  // "YYYY-MM-DD" when present

  friend bool operator==(const OriginalInvoiceRef&, const OriginalInvoiceRef&) = default;
};

// An original invoice's issue date as the model keeps it: the text trimmed of Unicode white
// space, read as a calendar date of the form kDateFormat (datetime.h) and written again in
// it. InvoiceError::InvalidIssueDate with the trimmed text when it is not such a date.
Result<std::string, InvoiceError> normalize_original_issue_date(std::string_view text);

class InvoiceType {
 public:
  enum Kind : std::uint8_t {
    TaxInvoice = 0,  // "388"
    Prepayment = 1,  // "386"
    CreditNote = 2,  // "381"
    DebitNote = 3,   // "383"
  };

  // The three-digit codes, indexed by kind.
  static constexpr std::array<std::string_view, 4> kTypeCodes = {"388", "386", "381", "383"};

  static InvoiceType tax_invoice(InvoiceSubType sub_type) { return InvoiceType(TaxInvoice, sub_type); }
  static InvoiceType prepayment(InvoiceSubType sub_type) { return InvoiceType(Prepayment, sub_type); }
  static InvoiceType credit_note(InvoiceSubType sub_type, OriginalInvoiceRef original, std::string reason) {
    return InvoiceType(CreditNote, sub_type, Correction{std::move(original), std::move(reason)});
  }
  static InvoiceType debit_note(InvoiceSubType sub_type, OriginalInvoiceRef original, std::string reason) {
    return InvoiceType(DebitNote, sub_type, Correction{std::move(original), std::move(reason)});
  }

  Kind kind() const noexcept { return kind_; }
  InvoiceSubType sub_type() const noexcept { return sub_type_; }
  // "388", "386", "381" or "383".
  std::string_view type_code() const { return kTypeCodes.at(kind_); }

  // The original invoice and the reason: present exactly for credit and debit notes.
  const OriginalInvoiceRef* original() const noexcept { return correction_ ? &correction_->original : nullptr; }
  const std::string* reason() const noexcept { return correction_ ? &correction_->reason : nullptr; }

  friend bool operator==(const InvoiceType&, const InvoiceType&) = default;

 private:
  struct Correction {
    OriginalInvoiceRef original;
    std::string reason;
    friend bool operator==(const Correction&, const Correction&) = default;
  };

  InvoiceType(Kind kind, InvoiceSubType sub_type, std::optional<Correction> correction = std::nullopt)
      : kind_(kind), sub_type_(sub_type), correction_(std::move(correction)) {}

  Kind kind_;
  InvoiceSubType sub_type_;
  std::optional<Correction> correction_;
};

}  // namespace zerqana::invoice
