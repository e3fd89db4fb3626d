// The C classes of the invoice model, called through their exported functions. The
// sources are compiled in so that the test can also reach a built invoice's data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common.h"
#include "invoice.h"
#include "zerqana/invoice.h"

namespace {

// Plain copy of a binding error, so a test can compare code and texts after the C error handle has
// been freed; code 0 with empty texts stands for success.
struct Error {
  std::uint32_t code = 0;
  std::string message;
  std::string details;
};

// Runs one of the error's text writers into a fresh buffer that starts at capacity 0, copies the
// bytes out by length rather than up to a NUL, and frees the buffer; the error handle itself stays
// with the caller.
std::string drain(void (*write)(const zerqana_BindingError*, zerqana_WriteBuffer*), const zerqana_BindingError* e) {
  zerqana_WriteBuffer* buffer = zerqana_write_buffer_create(0);
  write(e, buffer);
  std::string out(zerqana_write_buffer_bytes(buffer), zerqana_write_buffer_len(buffer));
  zerqana_write_buffer_destroy(buffer);
  return out;
}

// Takes the error out of a result record (owned), or a code-0 Error on success.
template <class R>
Error error_of(R result) {
  if (result.is_ok) return {};
  // Code, message and details JSON are all read out before the handle is freed below.
  Error e{zerqana_BindingError_code(result.u.error), drain(zerqana_BindingError_message, result.u.error),
          drain(zerqana_BindingError_details_json, result.u.error)};
  // The error handle is destroyed here, so each failed result may pass through error_of only once.
  zerqana_BindingError_destroy(result.u.error);
  return e;
}

// Reads one text accessor of a handle and returns the written bytes; a failed read is flagged
// through EXPECT_TRUE, its error freed, and whatever the buffer holds is returned, so the
// comparison that follows fails as well.
template <class H>
std::string text_of(zerqana_Result (*get)(const H*, zerqana_WriteBuffer*), const H* handle) {
  // The starting capacity of 4 is below most texts read back here, so the checked values also
  // cover writes past it.
  zerqana_WriteBuffer* buffer = zerqana_write_buffer_create(4);
  zerqana_Result r = get(handle, buffer);
  EXPECT_TRUE(r.is_ok);
  if (!r.is_ok) zerqana_BindingError_destroy(r.u.error);
  std::string out(zerqana_write_buffer_bytes(buffer), zerqana_write_buffer_len(buffer));
  zerqana_write_buffer_destroy(buffer);
  return out;
}

// Answers the text of an optional-text result, or "<null>".
std::string optional_of(zerqana_TextResult r) {
  // A failure is flagged and its error freed; the "<error>" marker then differs from any expected
  // text.
  EXPECT_TRUE(r.is_ok);
  if (!r.is_ok) {
    zerqana_BindingError_destroy(r.u.error);
    return "<error>";
  }
  // A present but empty text still comes back as a non-null value, which is how AddressNew tells
  // "" apart from "<null>".
  if (r.u.value == nullptr) return "<null>";
  std::string out = r.u.value->value;
  // The returned text belongs to the caller, so it is copied out before being destroyed.
  zerqana_Text_destroy(r.u.value);
  return out;
}

// Marks the text present; a null pointer gets length 0 but still counts as present.
zerqana_OptionalText opt(const char* text) { return {text, text ? std::strlen(text) : 0, true}; }
// The false third field marks the text absent; pointer and length are null and 0.
constexpr zerqana_OptionalText kAbsent{nullptr, 0, false};
// Expands a C string to the pointer and strlen length that every text parameter takes; it cannot
// carry an embedded NUL, so those calls spell out the length instead, as in "a\0b", 3.
#define T(s) s, std::strlen(s)

// Shared address: lower-case "sa" comes back as "SAU", the additional street and additional number
// are absent and only the district is given. The caller owns the handle and destroys it.
zerqana_Address* sa_address() {
  auto r = zerqana_Address_new(T("sa"), T("Riyadh"), T("King Fahd Rd"), T("1234"), T("12345"), kAbsent, kAbsent,
                               opt("Olaya"));
  EXPECT_TRUE(r.is_ok);
  return r.u.value;
}

// A builder with every required field set and one line.
zerqana_InvoiceBuilder* filled_builder() {
  // Kind 0 with sub-type 1 (read back as such in ViewsOfABuiltInvoice); a tax invoice needs no
  // original, so all four optional texts are absent.
  auto r = zerqana_InvoiceBuilder_new(0, 1, kAbsent, kAbsent, kAbsent, kAbsent);
  EXPECT_TRUE(r.is_ok);
  zerqana_InvoiceBuilder* b = r.u.value;
  zerqana_Address* address = sa_address();
  // Every setter result passes through error_of, which frees any error, so a failing step shows up
  // as a non-zero code.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_id(b, T("INV-1"))).code, 0u);
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_uuid(b, T("3cf5ee18-ee25-44ea-a444-2c37ba7f28be"))).code, 0u);
  // The surrounding spaces are trimmed: ViewsOfABuiltInvoice reads the timestamp back without
  // them.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_issue_datetime(b, T(" 2024-01-15T10:30:00Z "))).code, 0u);
  // Upper-cased on input and read back as "SAR".
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_currency(b, T("sar"))).code, 0u);
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_previous_invoice_hash(b, T("hash=="))).code, 0u);
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_invoice_counter(b, 42)).code, 0u);
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_payment_means_code(b, T("10"))).code, 0u);
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_vat_category(b, 1)).code, 0u);
  // A scheme given without an other-id value yields no other id at all; ViewsOfABuiltInvoice
  // checks that the seller's other id comes back null.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_seller(b, T("Shop"), address, T("300000000000003"), kAbsent,
                                                       opt("ignored without a value")))
                .code,
            0u);
  // Quantity 2 at 10.005 with a 15% rate in category 1, the line that ViewsOfABuiltInvoice reads
  // back as total 20.01 and VAT 3.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("2"), T("PCE"), T("10.005"), T("15"), 1)).code,
            0u);
  // The builder does not rely on this handle after set_seller: the built seller's address still
  // reports SAU in ViewsOfABuiltInvoice.
  zerqana_Address_destroy(address);
  return b;
}

// Builds (and destroys) the builder; answers copies of the invoice's data and totals, or
// two nulls when the build fails.
struct Views {
  zerqana_InvoiceData* data = nullptr;
  zerqana_InvoiceTotals* totals = nullptr;
};
// Consumes the builder; the copies it returns are freed by the caller with
// zerqana_InvoiceData_destroy and zerqana_InvoiceTotals_destroy.
Views build_views(zerqana_InvoiceBuilder* b) {
  auto built = zerqana_InvoiceBuilder_build(b);
  // The builder handle is destroyed whether or not the build succeeded, since a consumed builder
  // still has to be released by its owner.
  zerqana_InvoiceBuilder_destroy(b);
  if (!built.is_ok) {
    // error_of supplies the failure text and frees the failed result's error in the same step.
    ADD_FAILURE() << error_of(built).message;
    return {};
  }
  // Reaches into the C struct to copy the data and the totals, so both views stay valid after the
  // finalized invoice is destroyed on the next line.
  Views views{new zerqana_InvoiceData{built.u.value->invoice->data().clone()},
              new zerqana_InvoiceTotals{built.u.value->invoice->totals()}};
  zerqana_FinalizedInvoice_destroy(built.u.value);
  return views;
}

TEST(InvoiceFfi, NewChecksTypeAndOriginal) {
  const char bad_utf8[] = "\xff";
  auto ok = zerqana_InvoiceBuilder_new(0, 0, opt(bad_utf8), opt(bad_utf8), opt("2024-02-30"), kAbsent);
  ASSERT_TRUE(ok.is_ok);  // a tax invoice ignores the original's texts
  zerqana_InvoiceBuilder_destroy(ok.u.value);

  // Each row makes one argument wrong and also fixes the order of checks: a missing id is reported
  // before a missing reason, and the row with sub-type 2 expects the subtype error even though its
  // kind is 9.
  struct Case {
    std::uint8_t kind, sub_type;
    zerqana_OptionalText id, uuid, date, reason;
    const char* message;
  } cases[] = {
      {2, 0, kAbsent, kAbsent, kAbsent, opt("r"), "missing original invoice id"},
      {2, 0, opt("INV-0"), kAbsent, kAbsent, kAbsent, "missing original invoice reason"},
      {4, 0, opt("INV-0"), kAbsent, kAbsent, opt("r"), "invalid invoice type"},
      {9, 2, opt("INV-0"), kAbsent, kAbsent, opt("r"), "invalid invoice subtype"},
      {3, 0, opt("INV-0"), kAbsent, opt(" 2024-02-30 "), opt("r"), "Invalid invoice date: 2024-02-30"},
      {2, 0, opt(bad_utf8), kAbsent, kAbsent, opt("r"), "text must be valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Error e = error_of(zerqana_InvoiceBuilder_new(c.kind, c.sub_type, c.id, c.uuid, c.date, c.reason));
    // Every refusal here is code 1, the argument-error code; validation failures of build use 2.
    EXPECT_EQ(e.code, 1u);
    EXPECT_EQ(e.message, c.message);
  }
  // The details JSON carries the trimmed value under a snake_case type tag.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_new(3, 0, opt("INV-0"), kAbsent, opt("2024-02-30"), opt("r"))).details,
            R"({"type":"invalid_issue_date","value":"2024-02-30"})");
}

TEST(InvoiceFfi, SetterArgumentErrors) {
  zerqana_InvoiceBuilder* b = filled_builder();
  // Exponent notation is refused: only plain decimal notation with digits on both sides of any
  // point is read.
  Error e = error_of(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("1.5e2"), T("PCE"), T("1"), T("15"), 1));
  EXPECT_EQ(e.code, 1u);
  EXPECT_EQ(e.message, "quantity: expected decimal notation with digits before and after any decimal point");
  EXPECT_EQ(e.details, R"({"type":"invalid_decimal"})");
  // Arguments are checked in order: the quantity before the category.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("x"), T("PCE"), T("1"), T("15"), 4))
                .message.rfind("quantity: ", 0),
            0u);
  // With a valid quantity the category is what is refused, so 4 is outside the accepted
  // categories.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("1"), T("PCE"), T("1"), T("15"), 4)).message,
            "invalid VAT category");
  // Decimal texts are not trimmed: a leading space is refused, unlike the timestamp and currency
  // texts.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_add_line_item(b, T("Item"), T("1"), T("PCE"), T(" 1"), T("15"), 1))
                .message.rfind("unit_price: ", 0),
            0u);
  // Each number alone is accepted (BuildFailureCodesAndDetails adds this quantity at price 1), so
  // the refusal comes from their product, which add_line_item already computes when the line is
  // added.
  Error range = error_of(zerqana_InvoiceBuilder_add_line_item(
      b, T("Item"), T("79228162514264337593543950335"), T("PCE"), T("79228162514264337593543950335"), T("15"), 1));
  EXPECT_EQ(range.code, 1u);
  EXPECT_EQ(range.message, "decimal precision or range exceeded");
  EXPECT_EQ(range.details, R"({"type":"decimal_out_of_range"})");
  // A comma as decimal separator is refused, and the message prefix names the argument.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_allowance(b, T("r"), T("1,5"))).message.rfind("allowance: ", 0), 0u);
  // An empty amount is refused as well.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_invoice_level_charge(b, T(""))).message.rfind("invoice_level_charge: ", 0),
            0u);
  // Only a Z suffix is accepted, so an offset is refused; the message shows the text after
  // trimming.
  Error when = error_of(zerqana_InvoiceBuilder_set_issue_datetime(b, T(" 2024-01-15T10:30:00+03:00 ")));
  EXPECT_EQ(when.message, "Invalid invoice timestamp: 2024-01-15T10:30:00+03:00");
  // The echoed code has been trimmed and upper-cased before the check.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_currency(b, T(" riyal"))).message, "Invalid currency code: RIYAL");
  // 32 is the first value past the five flag bits; InvoiceFlags accepts up to 31.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_flags(b, 32)).message, "invalid invoice flags");
  // The explicit length of 3 passes the embedded NUL that T() could not.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_id(b, "a\0b", 3)).message, "text must not contain NUL");
  zerqana_Address* address = sa_address();
  // A blank VAT id counts as malformed, not as absent.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_seller(b, T("S"), address, T(" "), kAbsent, kAbsent)).message,
            "Invalid VAT ID format");
  // A scheme with no other-id value does not count as a buyer id.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_buyer(b, T("B"), address, kAbsent, kAbsent, opt("CRN"))).message,
            "Missing Buyer ID for buyer");
  // A present but blank VAT id is refused even though an other id is supplied.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_buyer(b, T("B"), address, opt(" "), opt("1"), kAbsent)).message,
            "Invalid VAT ID format");
  // A null address handle is refused as an argument error.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_buyer(b, T("B"), nullptr, opt("3"), kAbsent, kAbsent)).message,
            "handle must not be null");
  zerqana_Address_destroy(address);
  // None of the refused calls changed the builder: it still builds.
  auto built = zerqana_InvoiceBuilder_build(b);
  // The error_of on the right of << runs only when the check fails, which is also the only case
  // that has an error to free.
  ASSERT_TRUE(built.is_ok) << error_of(built).message;
  zerqana_FinalizedInvoice_destroy(built.u.value);
  zerqana_InvoiceBuilder_destroy(b);
}

TEST(InvoiceFfi, BuildUsesTheBuilderUp) {
  // Nothing is set, so the first build fails validation.
  auto r = zerqana_InvoiceBuilder_new(0, 0, kAbsent, kAbsent, kAbsent, kAbsent);
  ASSERT_TRUE(r.is_ok);
  zerqana_InvoiceBuilder* b = r.u.value;
  Error failed = error_of(zerqana_InvoiceBuilder_build(b));
  // Code 2 marks validation failures.
  EXPECT_EQ(failed.code, 2u);
  // Issues are listed in a fixed order, beginning with Id and then Uuid; only that prefix is
  // compared.
  EXPECT_EQ(failed.message.rfind("invoice validation failed; Id: Missing; Uuid: Missing", 0), 0u);
  EXPECT_NE(failed.details.find(R"("type":"invoice_validation")"), std::string::npos);

  // The failed build still consumed the builder: every later call that gets past its argument
  // checks answers this error.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_build(b)).message, "builder has been consumed");
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_id(b, T("x"))).message, "builder has been consumed");
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_invoice_counter(b, 1)).message, "builder has been consumed");
  // Argument errors come before the consumed state.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_vat_category(b, 7)).message, "invalid VAT category");
  // A lone lead byte is incomplete UTF-8.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_id(b, "\xc3", 1)).message, "text must be valid UTF-8");
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_flags(b, 32)).message, "invalid invoice flags");
  // A date alone is not a timestamp.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_issue_datetime(b, T("2024-01-15"))).message,
            "Invalid invoice timestamp: 2024-01-15");
  // A trailing decimal point with no digits after it is refused.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_invoice_level_discount(b, T("1.")))
                .message.rfind("invoice_level_discount: ", 0),
            0u);
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_add_line_item(b, T("I"), T("1"), T("PCE"), T("1"), T("15"), 4)).message,
            "invalid VAT category");
  // The same call with a valid category gets past the argument checks and reaches the consumed
  // state.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_add_line_item(b, T("I"), T("1"), T("PCE"), T("1"), T("15"), 1)).message,
            "builder has been consumed");
  zerqana_Address* address = sa_address();
  // Party errors (made from the arguments alone) also come before the consumed state.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_seller(b, T("S"), address, T(" "), kAbsent, kAbsent)).message,
            "Invalid VAT ID format");
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_buyer(b, T("B"), address, kAbsent, kAbsent, kAbsent)).message,
            "Missing Buyer ID for buyer");
  // VAT id "3" passes the argument checks, so the consumed state is what is reported.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_seller(b, T("S"), address, T("3"), kAbsent, kAbsent)).message,
            "builder has been consumed");
  zerqana_Address_destroy(address);
  // Even a consumed builder has to be destroyed.
  zerqana_InvoiceBuilder_destroy(b);
  // A null builder handle is refused before anything else is checked.
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_set_id(nullptr, T("x"))).message, "handle must not be null");
}

TEST(InvoiceFfi, AddressNew) {
  zerqana_Address* a = sa_address();
  // The alpha-2 input is stored as alpha-3.
  EXPECT_EQ(text_of(zerqana_Address_country_code, a), "SAU");
  EXPECT_EQ(text_of(zerqana_Address_city, a), "Riyadh");
  // An absent optional field reads back as null.
  EXPECT_EQ(optional_of(zerqana_Address_additional_number(a)), "<null>");
  EXPECT_EQ(optional_of(zerqana_Address_district(a)), "Olaya");
  zerqana_Address_destroy(a);

  // The country is trimmed, empty required texts are accepted, and a present optional with a null
  // pointer reads as an empty text despite its length of 5.
  auto empty_optional = zerqana_Address_new(T(" SAU "), T(""), T(""), T(""), T(""), kAbsent,
                                            zerqana_OptionalText{nullptr, 5, true}, kAbsent);
  ASSERT_TRUE(empty_optional.is_ok);
  EXPECT_EQ(optional_of(zerqana_Address_additional_number(empty_optional.u.value)), "");
  zerqana_Address_destroy(empty_optional.u.value);

  // The country code is checked before every other argument.
  Error four = error_of(zerqana_Address_new(T("saud"), "a\0b", 3, T(""), T(""), T(""), kAbsent, kAbsent, kAbsent));
  EXPECT_EQ(four.code, 1u);
  EXPECT_EQ(four.message, "Invalid country code: SAUD");
  EXPECT_EQ(four.details, R"({"type":"invalid_country_code","value":"SAUD"})");
  // A null country pointer reads as empty text whatever its length of 7, so the message ends in an
  // empty code.
  EXPECT_EQ(error_of(zerqana_Address_new(nullptr, 7, T(""), T(""), T(""), T(""), kAbsent, kAbsent, kAbsent)).message,
            "Invalid country code: ");
  // With a valid country, the NUL in the city is what gets reported.
  EXPECT_EQ(error_of(zerqana_Address_new(T("SA"), "a\0b", 3, T(""), T(""), T(""), kAbsent, kAbsent, kAbsent)).message,
            "text must not contain NUL");
}

TEST(InvoiceFfi, ViewsOfABuiltInvoice) {
  // A null data pointer means the build failed and build_views has already reported it.
  auto [data, totals] = build_views(filled_builder());
  ASSERT_NE(data, nullptr);

  EXPECT_EQ(text_of(zerqana_InvoiceData_issue_datetime, data), "2024-01-15T10:30:00Z");
  EXPECT_EQ(text_of(zerqana_InvoiceData_currency, data), "SAR");
  EXPECT_EQ(zerqana_InvoiceData_invoice_counter(data), 42u);
  EXPECT_EQ(zerqana_InvoiceData_invoice_type_kind(data), 0);
  EXPECT_EQ(zerqana_InvoiceData_invoice_sub_type(data), 1);
  EXPECT_EQ(zerqana_InvoiceData_vat_category(data), 1);
  // An unset invoice-level charge reads back as 0.
  EXPECT_EQ(text_of(zerqana_InvoiceData_invoice_level_charge, data), "0");
  ASSERT_EQ(zerqana_InvoiceData_line_items_len(data), 1u);

  // 2 x 10.005 = 20.01; VAT 20.01 x 15% = 3.0015, written as 3.
  auto line = zerqana_InvoiceData_line_item(data, 0);
  ASSERT_TRUE(line.is_ok);
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_total_amount, line.u.value), "20.01");
  // The VAT keeps two places (13.7625 becomes 13.76 in EveryAccessorReadsItsOwnField), and 3.00 is
  // written without trailing zeros.
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_vat_amount, line.u.value), "3");
  // The unit price keeps all three of its decimal places.
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_unit_price, line.u.value), "10.005");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_quantity, line.u.value), "2");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_vat_rate, line.u.value), "15");
  EXPECT_EQ(zerqana_InvoiceLineItem_vat_category(line.u.value), 1);
  zerqana_InvoiceLineItem_destroy(line.u.value);
  // Index 1 equals the line count, the first index past the end.
  Error bounds = error_of(zerqana_InvoiceData_line_item(data, 1));
  EXPECT_EQ(bounds.code, 1u);
  EXPECT_EQ(bounds.message, "line item index out of bounds");

  // An absent buyer is a success carrying a null value, not an error.
  auto buyer = zerqana_InvoiceData_buyer(data);
  EXPECT_TRUE(buyer.is_ok && buyer.u.value == nullptr);
  auto original = zerqana_InvoiceData_original_invoice_ref(data);
  EXPECT_TRUE(original.is_ok && original.u.value == nullptr);
  EXPECT_EQ(optional_of(zerqana_InvoiceData_original_invoice_reason(data)), "<null>");
  EXPECT_EQ(optional_of(zerqana_InvoiceData_allowance_reason(data)), "<null>");

  // A party taken from the data outlives it.
  auto seller = zerqana_InvoiceData_seller(data);
  ASSERT_TRUE(seller.is_ok);
  // Destroying the data before any read from the party shows that the party handle holds its own
  // copy.
  zerqana_InvoiceData_destroy(data);
  EXPECT_EQ(text_of(zerqana_Party_name, seller.u.value), "Shop");
  auto vat = zerqana_Party_vat_id(seller.u.value);
  ASSERT_TRUE(vat.is_ok && vat.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_VatId_value, vat.u.value), "300000000000003");
  zerqana_VatId_destroy(vat.u.value);
  auto other = zerqana_Party_other_id(seller.u.value);
  EXPECT_TRUE(other.is_ok && other.u.value == nullptr);  // the scheme alone makes no other id
  auto address = zerqana_Party_address(seller.u.value);
  ASSERT_TRUE(address.is_ok);
  EXPECT_EQ(text_of(zerqana_Address_country_code, address.u.value), "SAU");
  zerqana_Address_destroy(address.u.value);
  zerqana_Party_destroy(seller.u.value);

  EXPECT_EQ(text_of(zerqana_InvoiceTotals_line_extension, totals), "20.01");
  EXPECT_EQ(text_of(zerqana_InvoiceTotals_tax_amount, totals), "3");
  // Payable 23.01 = line extension 20.01 + tax 3, with nothing prepaid.
  EXPECT_EQ(text_of(zerqana_InvoiceTotals_payable_amount, totals), "23.01");
  EXPECT_EQ(text_of(zerqana_InvoiceTotals_prepaid_amount, totals), "0");
  zerqana_InvoiceTotals_destroy(totals);

  // A null data handle reads as counter 0 rather than failing.
  EXPECT_EQ(zerqana_InvoiceData_invoice_counter(nullptr), 0u);
}

TEST(InvoiceFfi, CreditNoteViews) {
  // A credit note (kind 2) whose original date is unpadded and space-surrounded and whose reason
  // has spaces, so the reads below show what gets normalized.
  auto r = zerqana_InvoiceBuilder_new(2, 0, opt("INV-0"), kAbsent, opt(" 2024-2-3 "), opt(" Returned "));
  ASSERT_TRUE(r.is_ok);
  namespace model = zerqana::invoice;
  // Only the country is filled; the aggregate follows the model's field order, whose last field is
  // the country code.
  model::Address address{"", {}, "", {}, "", "", {}, model::CountryCode::parse("SA").value()};
  // The view is built by hand from model values around an invoice type copied out of the builder's
  // internals; it lives on the stack, so it is never passed to zerqana_InvoiceData_destroy.
  zerqana_InvoiceData data{.value = {
                               .id = "1",
                               .uuid = "u",
                               .issue_datetime = model::InvoiceTimestamp::parse("2024-01-15T10:30:00Z").value(),
                               .currency = model::CurrencyCode::parse("SAR").value(),
                               .previous_invoice_hash = {},
                               .invoice_counter = 0,
                               .seller = model::Party<model::SellerRole>::create("S", address, "3", std::nullopt).value(),
                               .buyer = {},
                               .line_items = {},
                               .payment_means_code = {},
                               .vat_category = model::VatCategory::Standard,
                               .invoice_type = r.u.value->builder->invoice_type,
                               .flags = {},
                               .note = {},
                               .allowance_reason = {},
                               .charge_reason = {},
                               .invoice_level_charge = {},
                               .invoice_level_discount = {},
                               .adjustment_vat_rate = {},
                           }};
  // invoice_type was copied into data above, so the builder can be released now.
  zerqana_InvoiceBuilder_destroy(r.u.value);
  EXPECT_EQ(zerqana_InvoiceData_invoice_type_kind(&data), 2);
  // The reason keeps its spaces, while the original date below comes back trimmed and zero-padded.
  EXPECT_EQ(optional_of(zerqana_InvoiceData_original_invoice_reason(&data)), " Returned ");
  auto original = zerqana_InvoiceData_original_invoice_ref(&data);
  ASSERT_TRUE(original.is_ok && original.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_OriginalInvoiceRef_id, original.u.value), "INV-0");
  EXPECT_EQ(optional_of(zerqana_OriginalInvoiceRef_issue_date(original.u.value)), "2024-02-03");
  EXPECT_EQ(optional_of(zerqana_OriginalInvoiceRef_uuid(original.u.value)), "<null>");
  zerqana_OriginalInvoiceRef_destroy(original.u.value);
}

// A party's other id as "value/scheme" ("<null>" for an absent part).
std::string other_id_of(const zerqana_Party* party) {
  auto other = zerqana_Party_other_id(party);
  // A failure is flagged and freed here, then shown as "<null>".
  EXPECT_TRUE(other.is_ok);
  if (!other.is_ok) zerqana_BindingError_destroy(other.u.error);
  if (!other.is_ok || other.u.value == nullptr) return "<null>";
  std::string out =
      text_of(zerqana_OtherId_value, other.u.value) + "/" + optional_of(zerqana_OtherId_scheme(other.u.value));
  zerqana_OtherId_destroy(other.u.value);
  return out;
}

// Every accessor of every view class reads its own field: an invoice whose fields all
// differ is built through the C class and read back accessor by accessor.
TEST(InvoiceFfi, EveryAccessorReadsItsOwnField) {
  // Kind 3 with every part of the original reference given, so each of its accessors has a value
  // to read.
  auto r = zerqana_InvoiceBuilder_new(3, 0, opt("INV-0"), opt("orig-uuid"), opt("2024-02-03"), opt("Price fix"));
  ASSERT_TRUE(r.is_ok);
  zerqana_InvoiceBuilder* b = r.u.value;
  auto seller_address = zerqana_Address_new(T("SA"), T("Riyadh"), T("King Fahd Rd"), T("1234"), T("12345"),
                                            opt("Tower B"), opt("5678"), opt("Olaya"));
  auto buyer_address = zerqana_Address_new(T("ae"), T("Dubai"), T("Sheikh Zayed Rd"), T("99"), T("00000"), kAbsent,
                                           kAbsent, kAbsent);
  ASSERT_TRUE(seller_address.is_ok && buyer_address.is_ok);
  // The braced list runs every setter left to right before the loop begins, since initializer-list
  // elements are sequenced in order; that matters for the allowance setters, whose later calls
  // replace parts of the first.
  for (zerqana_Result set : {
           zerqana_InvoiceBuilder_set_id(b, T("INV-9")),
           zerqana_InvoiceBuilder_set_uuid(b, T("the-uuid")),
           zerqana_InvoiceBuilder_set_issue_datetime(b, T("2024-03-04T05:06:07Z")),
           zerqana_InvoiceBuilder_set_currency(b, T("sar")),
           zerqana_InvoiceBuilder_set_previous_invoice_hash(b, T("pih==")),
           zerqana_InvoiceBuilder_set_invoice_counter(b, 77),
           zerqana_InvoiceBuilder_set_payment_means_code(b, T("30")),
           zerqana_InvoiceBuilder_set_vat_category(b, 1),
           zerqana_InvoiceBuilder_flags(b, 0b10101),
           zerqana_InvoiceBuilder_set_note(b, T("the note"), T("ar")),
           zerqana_InvoiceBuilder_set_seller(b, T("Seller Co"), seller_address.u.value, T(" 300000000000003 "),
                                             opt("1010010000"), opt("CRN")),
           zerqana_InvoiceBuilder_set_buyer(b, T("Buyer Co"), buyer_address.u.value, opt("399999999900003"),
                                            opt("700"), kAbsent),
           // The allowance setter, then its two single-field setters replacing each part.
           zerqana_InvoiceBuilder_set_allowance(b, T("first reason"), T("1")),
           zerqana_InvoiceBuilder_allowance_reason(b, T("Loyalty")),
           zerqana_InvoiceBuilder_invoice_level_discount(b, T("10.50")),
           zerqana_InvoiceBuilder_invoice_level_charge(b, T("2.25")),
           zerqana_InvoiceBuilder_add_line_item(b, T("Widget"), T("3"), T("PCE"), T("33.333"), T("15"), 1),
           zerqana_InvoiceBuilder_add_line_item(b, T("Book"), T("2"), T("BX"), T("12.5"), T("0"), 2),
       }) {
    EXPECT_TRUE(set.is_ok) << error_of(set).message;
  }
  // The addresses are destroyed only after every setter in the list has run.
  zerqana_Address_destroy(seller_address.u.value);
  zerqana_Address_destroy(buyer_address.u.value);
  // build_views consumes and destroys the builder.
  auto [data, totals] = build_views(b);
  ASSERT_NE(data, nullptr);

  EXPECT_EQ(text_of(zerqana_InvoiceData_id, data), "INV-9");
  EXPECT_EQ(text_of(zerqana_InvoiceData_uuid, data), "the-uuid");
  EXPECT_EQ(text_of(zerqana_InvoiceData_issue_datetime, data), "2024-03-04T05:06:07Z");
  EXPECT_EQ(text_of(zerqana_InvoiceData_currency, data), "SAR");
  EXPECT_EQ(text_of(zerqana_InvoiceData_previous_invoice_hash, data), "pih==");
  EXPECT_EQ(zerqana_InvoiceData_invoice_counter(data), 77u);
  EXPECT_EQ(text_of(zerqana_InvoiceData_payment_means_code, data), "30");
  EXPECT_EQ(zerqana_InvoiceData_vat_category(data), 1);
  EXPECT_EQ(zerqana_InvoiceData_invoice_type_kind(data), 3);
  EXPECT_EQ(zerqana_InvoiceData_invoice_sub_type(data), 0);
  // 0b10101 holds the flag bits 1, 4 and 16 and is read back unchanged.
  EXPECT_EQ(zerqana_InvoiceData_flags_raw(data), 0b10101);
  EXPECT_EQ(optional_of(zerqana_InvoiceData_allowance_reason(data)), "Loyalty");
  // "10.50" is read back without its trailing zero.
  EXPECT_EQ(text_of(zerqana_InvoiceData_invoice_level_discount, data), "10.5");
  EXPECT_EQ(text_of(zerqana_InvoiceData_invoice_level_charge, data), "2.25");
  EXPECT_EQ(optional_of(zerqana_InvoiceData_original_invoice_reason(data)), "Price fix");

  auto note = zerqana_InvoiceData_note(data);
  ASSERT_TRUE(note.is_ok && note.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_InvoiceNote_text, note.u.value), "the note");
  EXPECT_EQ(text_of(zerqana_InvoiceNote_language, note.u.value), "ar");
  zerqana_InvoiceNote_destroy(note.u.value);

  auto original = zerqana_InvoiceData_original_invoice_ref(data);
  ASSERT_TRUE(original.is_ok && original.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_OriginalInvoiceRef_id, original.u.value), "INV-0");
  EXPECT_EQ(optional_of(zerqana_OriginalInvoiceRef_uuid(original.u.value)), "orig-uuid");
  EXPECT_EQ(optional_of(zerqana_OriginalInvoiceRef_issue_date(original.u.value)), "2024-02-03");
  zerqana_OriginalInvoiceRef_destroy(original.u.value);

  auto seller = zerqana_InvoiceData_seller(data);
  ASSERT_TRUE(seller.is_ok && seller.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_Party_name, seller.u.value), "Seller Co");
  auto seller_vat = zerqana_Party_vat_id(seller.u.value);
  ASSERT_TRUE(seller_vat.is_ok && seller_vat.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_VatId_value, seller_vat.u.value), "300000000000003");  // trimmed
  zerqana_VatId_destroy(seller_vat.u.value);
  EXPECT_EQ(other_id_of(seller.u.value), "1010010000/CRN");
  auto sa = zerqana_Party_address(seller.u.value);
  ASSERT_TRUE(sa.is_ok && sa.u.value != nullptr);
  zerqana_Party_destroy(seller.u.value);  // the address taken from it stays usable
  EXPECT_EQ(text_of(zerqana_Address_street, sa.u.value), "King Fahd Rd");
  EXPECT_EQ(optional_of(zerqana_Address_additional_street(sa.u.value)), "Tower B");
  EXPECT_EQ(text_of(zerqana_Address_building_number, sa.u.value), "1234");
  EXPECT_EQ(optional_of(zerqana_Address_additional_number(sa.u.value)), "5678");
  EXPECT_EQ(text_of(zerqana_Address_city, sa.u.value), "Riyadh");
  EXPECT_EQ(optional_of(zerqana_Address_district(sa.u.value)), "Olaya");
  EXPECT_EQ(text_of(zerqana_Address_postal_code, sa.u.value), "12345");
  EXPECT_EQ(text_of(zerqana_Address_country_code, sa.u.value), "SAU");
  zerqana_Address_destroy(sa.u.value);

  auto buyer = zerqana_InvoiceData_buyer(data);
  ASSERT_TRUE(buyer.is_ok && buyer.u.value != nullptr);
  EXPECT_EQ(text_of(zerqana_Party_name, buyer.u.value), "Buyer Co");
  // The buyer's other id was given without a scheme, so that part reads null.
  EXPECT_EQ(other_id_of(buyer.u.value), "700/<null>");
  auto ba = zerqana_Party_address(buyer.u.value);
  ASSERT_TRUE(ba.is_ok && ba.u.value != nullptr);
  // "ae" is stored as "ARE".
  EXPECT_EQ(text_of(zerqana_Address_country_code, ba.u.value), "ARE");
  EXPECT_EQ(optional_of(zerqana_Address_additional_street(ba.u.value)), "<null>");
  EXPECT_EQ(optional_of(zerqana_Address_district(ba.u.value)), "<null>");
  zerqana_Address_destroy(ba.u.value);
  zerqana_Party_destroy(buyer.u.value);

  ASSERT_EQ(zerqana_InvoiceData_line_items_len(data), 2u);
  auto second = zerqana_InvoiceData_line_item(data, 1);
  ASSERT_TRUE(second.is_ok);
  zerqana_InvoiceData_destroy(data);  // the line taken from it stays usable
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_description, second.u.value), "Book");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_unit_code, second.u.value), "BX");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_quantity, second.u.value), "2");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_unit_price, second.u.value), "12.5");
  // 2 x 12.5 = 25; the 0% rate in category 2 gives VAT 0.
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_total_amount, second.u.value), "25");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_vat_rate, second.u.value), "0");
  EXPECT_EQ(text_of(zerqana_InvoiceLineItem_vat_amount, second.u.value), "0");
  EXPECT_EQ(zerqana_InvoiceLineItem_vat_category(second.u.value), 2);
  zerqana_InvoiceLineItem_destroy(second.u.value);

  // Lines 99.999 -> 100 (S 15) and 25 (Z 0); the allowance and charge go to the S group:
  // 100 - 10.5 + 2.25 = 91.75, VAT 13.7625 -> 13.76.
  struct {
    zerqana_Result (*get)(const zerqana_InvoiceTotals*, zerqana_WriteBuffer*);
    const char* value;
  } amounts[] = {
      {zerqana_InvoiceTotals_line_extension, "125"},
      {zerqana_InvoiceTotals_tax_amount, "13.76"},
      {zerqana_InvoiceTotals_allowance_total, "10.5"},
      {zerqana_InvoiceTotals_charge_total, "2.25"},
      {zerqana_InvoiceTotals_taxable_amount, "116.75"},
      {zerqana_InvoiceTotals_tax_inclusive, "130.51"},
      {zerqana_InvoiceTotals_prepaid_amount, "0"},
      {zerqana_InvoiceTotals_payable_rounding_amount, "0"},
      {zerqana_InvoiceTotals_payable_amount, "130.51"},
  };
  // Taxable 125 - 10.5 + 2.25 = 116.75, and tax-inclusive 116.75 + 13.76 = 130.51, which is also
  // payable because nothing is prepaid or rounded.
  for (const auto& a : amounts) {
    SCOPED_TRACE(a.value);
    EXPECT_EQ(text_of(a.get, totals), a.value);
  }
  zerqana_InvoiceTotals_destroy(totals);
}

// A stored text with a NUL byte is refused by its accessor, nothing is written, and the
// buffer is flushed once all the same.
TEST(InvoiceFfi, TextAccessorRefusesStoredNul) {
  // The flush hook is a plain function pointer, so the lambda cannot capture and the count lives
  // in a static, reset here for each run.
  static int flushes = 0;
  flushes = 0;
  zerqana_WriteBuffer* buffer = zerqana_write_buffer_create(16);
  buffer->flush = [](zerqana_WriteBuffer*) { ++flushes; };
  // The note is made from model values directly, because the builder refuses a NUL in any text.
  zerqana_InvoiceNote note{zerqana::invoice::InvoiceNote{std::string("a\0b", 3), "en"}};
  Error e = error_of(zerqana_InvoiceNote_text(&note, buffer));
  EXPECT_EQ(e.code, 1u);
  EXPECT_EQ(e.message, "text must not contain NUL");
  EXPECT_EQ(zerqana_write_buffer_len(buffer), 0u);
  EXPECT_EQ(flushes, 1);
  // A successful accessor flushes too, one flush for each of the two calls.
  EXPECT_TRUE(zerqana_InvoiceNote_language(&note, buffer).is_ok);
  EXPECT_EQ(flushes, 2);
  zerqana_write_buffer_destroy(buffer);
}

// Failures of build through the C class: the target-group mismatch is code 2 with its one
// issue; an amount beyond the decimal range is code 1 with the decimal details.
TEST(InvoiceFfi, BuildFailureCodesAndDetails) {
  zerqana_InvoiceBuilder* mismatch = filled_builder();
  // The invoice's category becomes 2 while its only line stays in category 1; with the
  // invoice-level charge then set, validation reports a VatCategory mismatch.
  ASSERT_TRUE(zerqana_InvoiceBuilder_set_vat_category(mismatch, 2).is_ok);
  ASSERT_TRUE(zerqana_InvoiceBuilder_invoice_level_charge(mismatch, T("1")).is_ok);
  Error e = error_of(zerqana_InvoiceBuilder_build(mismatch));
  EXPECT_EQ(e.code, 2u);
  EXPECT_EQ(e.message, "invoice validation failed; VatCategory: Mismatch");
  // The details list every issue with keys in alphabetical order; here no expected or supplied
  // value applies.
  EXPECT_EQ(e.details,
            R"({"issues":[{"expected":null,"field":"vat_category","kind":"mismatch","line_item_index":null,)"
            R"("supplied":null}],"type":"invoice_validation"})");
  zerqana_InvoiceBuilder_destroy(mismatch);

  // Line issues carry the zero-based index in the details and count from 1 in the message.
  zerqana_InvoiceBuilder* lines = filled_builder();
  // A blank unit code and a negative price get past add_line_item; build reports them, and the
  // negative price also puts the derived total and VAT out of range, giving four issues for one
  // line.
  ASSERT_TRUE(zerqana_InvoiceBuilder_add_line_item(lines, T("Item"), T("1"), T(" "), T("-1"), T("15"), 1).is_ok);
  Error line = error_of(zerqana_InvoiceBuilder_build(lines));
  EXPECT_EQ(line.code, 2u);
  EXPECT_EQ(line.message,
            "invoice validation failed; LineItemUnitCode: Empty at line 2; LineItemUnitPrice: OutOfRange at line 2; "
            "LineItemTotalAmount: OutOfRange at line 2; LineItemVatAmount: OutOfRange at line 2");
  EXPECT_EQ(line.details,
            R"({"issues":[{"expected":null,"field":"line_item_unit_code","kind":"empty","line_item_index":1,)"
            R"("supplied":null},{"expected":null,"field":"line_item_unit_price","kind":"out_of_range",)"
            R"("line_item_index":1,"supplied":null},{"expected":null,"field":"line_item_total_amount",)"
            R"("kind":"out_of_range","line_item_index":1,"supplied":null},{"expected":null,)"
            R"("field":"line_item_vat_amount","kind":"out_of_range","line_item_index":1,"supplied":null}],)"
            R"("type":"invoice_validation"})");
  zerqana_InvoiceBuilder_destroy(lines);

  // The largest quantity times 1 fits, and so does its VAT at 0.5%, but not their sum.
  zerqana_InvoiceBuilder* huge = filled_builder();
  ASSERT_TRUE(zerqana_InvoiceBuilder_add_line_item(huge, T("Big"), T("79228162514264337593543950335"), T("PCE"),
                                                   T("1"), T("0.5"), 1)
                  .is_ok);
  // Unlike the validation failures, an overflow during build is code 1, and the builder is
  // consumed by it all the same.
  Error range = error_of(zerqana_InvoiceBuilder_build(huge));
  EXPECT_EQ(range.code, 1u);
  EXPECT_EQ(range.message, "decimal precision or range exceeded");
  EXPECT_EQ(range.details, R"({"type":"decimal_out_of_range"})");
  EXPECT_EQ(error_of(zerqana_InvoiceBuilder_build(huge)).message, "builder has been consumed");
  zerqana_InvoiceBuilder_destroy(huge);
}

}  // namespace
