/*
 * zerqana/invoice.h: building invoices and reading the invoice model.
 *
 * zerqana_InvoiceBuilder collects the fields of one invoice, computes each line's amount
 * and VAT, and builds a zerqana_FinalizedInvoice: the checked invoice with its VAT
 * breakdown and totals. The view classes (zerqana_InvoiceData, zerqana_Party,
 * zerqana_Address, zerqana_VatId, zerqana_OtherId, zerqana_InvoiceNote,
 * zerqana_OriginalInvoiceRef, zerqana_InvoiceLineItem, zerqana_InvoiceTotals) each hold
 * their own copy of one record of an invoice; zerqana_Address is also made by the caller
 * and handed to the builder.
 *
 * Conventions (zerqana/common.h): text arguments are (pointer, length) UTF-8 views
 * checked in parameter order; every object returned is new and owned by the caller, a
 * deep copy that stays valid when the object it came from is destroyed; handles passed as
 * arguments are borrowed. Decimal arguments are plain decimal notation: an optional sign,
 * digits, and optionally "." followed by digits (no blanks, no exponent). Decimal results
 * are written in their shortest exact form ("0", "12", "1234.56", "-0.5").
 *
 * Numbers: invoice kinds, sub types, VAT categories and transaction flags are passed and
 * answered as the small numbers that the ZERQANA_INVOICE_KIND_*, ZERQANA_INVOICE_SUB_TYPE_*,
 * ZERQANA_VAT_CATEGORY_* and ZERQANA_FLAG_* constants below name; write the names, not the
 * numbers (0 is the exempt VAT category, not the standard rate).
 *
 * Thread safety: as every class of the library, an object must not be used by two
 * threads at once; distinct objects may be used in parallel.
 */
#ifndef ZERQANA_INVOICE_H
#define ZERQANA_INVOICE_H

#include "zerqana/common.h"

/* ---------------------------------------------------------------------------------- */
/* Numbers                                                                             */
/* ---------------------------------------------------------------------------------- */

/* Invoice kinds (zerqana_InvoiceBuilder_new, zerqana_InvoiceData_invoice_type_kind), with
 * the invoice type code the document carries. */
/* A tax invoice (388). */
#define ZERQANA_INVOICE_KIND_TAX_INVOICE 0
/* A prepayment invoice (386). */
#define ZERQANA_INVOICE_KIND_PREPAYMENT 1
/* A credit note (381): needs the original invoice's id and the reason. */
#define ZERQANA_INVOICE_KIND_CREDIT_NOTE 2
/* A debit note (383): needs the original invoice's id and the reason. */
#define ZERQANA_INVOICE_KIND_DEBIT_NOTE 3

/* Invoice sub types (zerqana_InvoiceBuilder_new, zerqana_InvoiceData_invoice_sub_type): the
 * first two digits of the document's invoice transaction code. */
/* Standard, business to business ("01"): the authority clears it and stamps it. */
#define ZERQANA_INVOICE_SUB_TYPE_STANDARD 0
/* Simplified, business to consumer ("02"): signed by the seller, reported afterwards. */
#define ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED 1

/* VAT categories of the document and of each line (zerqana_InvoiceBuilder_set_vat_category,
 * zerqana_InvoiceBuilder_add_line_item and their readers), with the category code the
 * document carries. Only the standard rate has a rate above zero. */
/* E: exempt from VAT. */
#define ZERQANA_VAT_CATEGORY_EXEMPT 0
/* S: the standard rate (15% in Saudi Arabia). */
#define ZERQANA_VAT_CATEGORY_STANDARD 1
/* Z: zero rated. */
#define ZERQANA_VAT_CATEGORY_ZERO_RATED 2
/* O: outside the scope of VAT. */
#define ZERQANA_VAT_CATEGORY_OUT_OF_SCOPE 3

/* Transaction flags (zerqana_InvoiceBuilder_flags, zerqana_InvoiceData_flags_raw): bits to
 * combine with |, as ZERQANA_FLAG_EXPORT | ZERQANA_FLAG_SUMMARY. Each sets one digit of the
 * document's invoice transaction code, the third to the seventh in this order; no flag
 * is 0. */
/* A third-party invoice: issued by a third party on behalf of the seller. */
#define ZERQANA_FLAG_THIRD_PARTY 0x01
/* A nominal invoice. */
#define ZERQANA_FLAG_NOMINAL 0x02
/* An export invoice. */
#define ZERQANA_FLAG_EXPORT 0x04
/* A summary invoice. */
#define ZERQANA_FLAG_SUMMARY 0x08
/* A self-billed invoice: issued by the buyer on behalf of the seller. */
#define ZERQANA_FLAG_SELF_BILLED 0x10

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zerqana_InvoiceBuilder zerqana_InvoiceBuilder;
typedef struct zerqana_FinalizedInvoice zerqana_FinalizedInvoice;
typedef struct zerqana_InvoiceData zerqana_InvoiceData;
typedef struct zerqana_InvoiceTotals zerqana_InvoiceTotals;
typedef struct zerqana_InvoiceLineItem zerqana_InvoiceLineItem;
typedef struct zerqana_Party zerqana_Party;
typedef struct zerqana_Address zerqana_Address;
typedef struct zerqana_VatId zerqana_VatId;
typedef struct zerqana_OtherId zerqana_OtherId;
typedef struct zerqana_InvoiceNote zerqana_InvoiceNote;
typedef struct zerqana_OriginalInvoiceRef zerqana_OriginalInvoiceRef;

#ifndef ZERQANA_TEXT_RESULT_DEFINED
#define ZERQANA_TEXT_RESULT_DEFINED
/* zerqana_TextResult: a new zerqana_Text, NULL for an absent optional text, or an error. */
ZERQANA_DEFINE_RESULT(zerqana_TextResult, zerqana_Text *);
#endif

/* Result records of the classes below. For an optional object that is absent, is_ok is
 * true and u.value is NULL. */
ZERQANA_DEFINE_RESULT(zerqana_InvoiceBuilderResult, zerqana_InvoiceBuilder *);
ZERQANA_DEFINE_RESULT(zerqana_FinalizedInvoiceResult, zerqana_FinalizedInvoice *);
ZERQANA_DEFINE_RESULT(zerqana_InvoiceDataResult, zerqana_InvoiceData *);
ZERQANA_DEFINE_RESULT(zerqana_InvoiceTotalsResult, zerqana_InvoiceTotals *);
ZERQANA_DEFINE_RESULT(zerqana_InvoiceLineItemResult, zerqana_InvoiceLineItem *);
ZERQANA_DEFINE_RESULT(zerqana_PartyResult, zerqana_Party *);
ZERQANA_DEFINE_RESULT(zerqana_AddressResult, zerqana_Address *);
ZERQANA_DEFINE_RESULT(zerqana_VatIdResult, zerqana_VatId *);
ZERQANA_DEFINE_RESULT(zerqana_OtherIdResult, zerqana_OtherId *);
ZERQANA_DEFINE_RESULT(zerqana_InvoiceNoteResult, zerqana_InvoiceNote *);
ZERQANA_DEFINE_RESULT(zerqana_OriginalInvoiceRefResult, zerqana_OriginalInvoiceRef *);

/* ---------------------------------------------------------------------------------- */
/* zerqana_InvoiceBuilder                                                              */
/* ---------------------------------------------------------------------------------- */

/*
 * A new builder for an invoice of `kind` (a ZERQANA_INVOICE_KIND_* value) and `sub_type` (a
 * ZERQANA_INVOICE_SUB_TYPE_* value). For credit and debit notes the original invoice's id
 * and the reason must be present (an empty text passes), its UUID and issue date
 * ("YYYY-MM-DD", white space around it removed, fields of fewer digits read by their value)
 * optional; for tax and prepayment invoices the four optional texts are ignored and not
 * checked. Errors (ZERQANA_ERROR_INVALID_ARGUMENT): "invalid invoice subtype" (checked
 * first), "invalid invoice type", "missing original invoice id", text errors, "Invalid
 * invoice date: {}" for an issue date that is not a calendar date, "missing original
 * invoice reason".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceBuilderResult zerqana_InvoiceBuilder_new(
    uint8_t kind, uint8_t sub_type, zerqana_OptionalText original_id, zerqana_OptionalText original_uuid,
    zerqana_OptionalText original_issue_date, zerqana_OptionalText original_reason) ZERQANA_NOEXCEPT;

/*
 * Setters. Each checks its arguments in parameter order (set_seller and set_buyer check the
 * other identifier and its scheme first), then fails with ZERQANA_ERROR_INVALID_ARGUMENT
 * "builder has been consumed" after zerqana_InvoiceBuilder_build, then replaces the field.
 * A refused call changes nothing. Texts are stored exactly as given.
 */
/* The invoice number (cbc:ID). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_id(zerqana_InvoiceBuilder *builder, const char *ptr,
                                                            size_t len) ZERQANA_NOEXCEPT;
/* The invoice's UUID (cbc:UUID), stored as given. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_uuid(zerqana_InvoiceBuilder *builder, const char *ptr,
                                                              size_t len) ZERQANA_NOEXCEPT;
/* "YYYY-MM-DDTHH:MM:SSZ" in UTC, white space around it allowed; otherwise
 * ZERQANA_ERROR_INVALID_ARGUMENT "Invalid invoice timestamp: {}". Fields with fewer digits
 * are read by their value: "2024-1-5T1:2:3Z" is 2024-01-05T01:02:03Z, and a year "24" is
 * the year 24. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_issue_datetime(zerqana_InvoiceBuilder *builder,
                                                                        const char *ptr, size_t len) ZERQANA_NOEXCEPT;
/* An ISO 4217 code in any letter case; otherwise ZERQANA_ERROR_INVALID_ARGUMENT "Invalid
 * currency code: {}". The document carries it as both its document currency and its tax
 * (VAT accounting) currency, with no exchange rate; the authority's rules accept SAR alone
 * as the tax currency (BR-KSA-EN16931-02), so an invoice in another currency fails their
 * validation. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_currency(zerqana_InvoiceBuilder *builder, const char *ptr,
                                                                  size_t len) ZERQANA_NOEXCEPT;
/* The previous invoice's hash (base64 SHA-256, or the SDK's hexadecimal form). Build
 * refuses only a blank one: a text of another form is written as given, and validation
 * then finds it (the schema stage, or the previous-invoice-hash stage). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_previous_invoice_hash(zerqana_InvoiceBuilder *builder,
                                                                               const char *ptr,
                                                                               size_t len) ZERQANA_NOEXCEPT;
/* The invoice counter value (ICV); cannot be refused but for a used-up builder. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_invoice_counter(zerqana_InvoiceBuilder *builder,
                                                                         uint64_t counter) ZERQANA_NOEXCEPT;
/* The payment means code (UNTDID 4461, e.g. "10" cash). Build refuses only a blank one;
 * the business rules of validation check the code. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_payment_means_code(zerqana_InvoiceBuilder *builder,
                                                                            const char *ptr,
                                                                            size_t len) ZERQANA_NOEXCEPT;
/* The document's VAT category, a ZERQANA_VAT_CATEGORY_* value: the category of the
 * document-level allowance and charge. Another number fails with
 * ZERQANA_ERROR_INVALID_ARGUMENT "invalid VAT category". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_vat_category(zerqana_InvoiceBuilder *builder,
                                                                      uint8_t category) ZERQANA_NOEXCEPT;
/* The transaction flags: ZERQANA_FLAG_* bits combined with | (0 for none). Another bit set
 * fails with ZERQANA_ERROR_INVALID_ARGUMENT "invalid invoice flags". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_flags(zerqana_InvoiceBuilder *builder,
                                                           uint8_t flags) ZERQANA_NOEXCEPT;
/* A note with its language code (e.g. "ar", "en"), both stored as given. The language is
 * written as the note's languageID attribute, an xsd:language: any other text (an empty
 * one, "ar_SA") builds and signs, but fails the schema stage of validation. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_note(zerqana_InvoiceBuilder *builder, const char *text_ptr,
                                                              size_t text_len, const char *language_ptr,
                                                              size_t language_len) ZERQANA_NOEXCEPT;
/*
 * The seller: name, a copy of `address`, the VAT number (white space around it removed;
 * blank gives ZERQANA_ERROR_INVALID_ARGUMENT "Invalid VAT ID format") and optionally
 * another identifier with its scheme (the scheme is ignored when the value is absent).
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_seller(zerqana_InvoiceBuilder *builder, const char *name_ptr,
                                                                size_t name_len, const zerqana_Address *address,
                                                                const char *vat_ptr, size_t vat_len,
                                                                zerqana_OptionalText other_id,
                                                                zerqana_OptionalText other_id_scheme) ZERQANA_NOEXCEPT;
/* The buyer, as the seller but with an optional VAT number; without VAT number and other
 * identifier it fails with ZERQANA_ERROR_INVALID_ARGUMENT "Missing Buyer ID for buyer". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_buyer(zerqana_InvoiceBuilder *builder, const char *name_ptr,
                                                               size_t name_len, const zerqana_Address *address,
                                                               zerqana_OptionalText vat_number,
                                                               zerqana_OptionalText other_id,
                                                               zerqana_OptionalText other_id_scheme) ZERQANA_NOEXCEPT;
/* The document-level allowance: its reason and amount. A malformed amount fails with
 * ZERQANA_ERROR_INVALID_ARGUMENT and a message starting "allowance: ". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_set_allowance(zerqana_InvoiceBuilder *builder,
                                                                   const char *reason_ptr, size_t reason_len,
                                                                   const char *amount_ptr,
                                                                   size_t amount_len) ZERQANA_NOEXCEPT;
/* The reason of the document-level allowance alone, its amount kept. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_allowance_reason(zerqana_InvoiceBuilder *builder,
                                                                      const char *ptr, size_t len) ZERQANA_NOEXCEPT;
/* The document-level discount amount alone, its reason kept (decimal text;
 * ZERQANA_ERROR_INVALID_ARGUMENT with the message prefix "invoice_level_discount: " when
 * malformed). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_invoice_level_discount(zerqana_InvoiceBuilder *builder,
                                                                            const char *ptr,
                                                                            size_t len) ZERQANA_NOEXCEPT;
/* The document-level charge amount (decimal text; ZERQANA_ERROR_INVALID_ARGUMENT with the
 * message prefix "invoice_level_charge: " when malformed). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_invoice_level_charge(zerqana_InvoiceBuilder *builder,
                                                                          const char *ptr, size_t len) ZERQANA_NOEXCEPT;
/*
 * Appends a line of VAT category `vat_category` (a ZERQANA_VAT_CATEGORY_* value; the rate
 * is 0 for every category but ZERQANA_VAT_CATEGORY_STANDARD). Its amount is quantity x unit
 * price and its VAT amount quantity x unit price x rate / 100, each rounded to two places
 * with halves away from zero (the VAT from the unrounded product). Nothing else is checked
 * here; zerqana_InvoiceBuilder_build reports negative numbers, rates above 100, a rate
 * above 0 outside the standard category and blank texts. Malformed decimals fail with
 * ZERQANA_ERROR_INVALID_ARGUMENT and a message starting with "quantity: ", "unit_price: "
 * or "vat_rate: "; another category number with "invalid VAT category"; amounts beyond the
 * decimal range with "decimal precision or range exceeded".
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceBuilder_add_line_item(
    zerqana_InvoiceBuilder *builder, const char *description_ptr, size_t description_len, const char *quantity_ptr,
    size_t quantity_len, const char *unit_code_ptr, size_t unit_code_len, const char *unit_price_ptr,
    size_t unit_price_len, const char *vat_rate_ptr, size_t vat_rate_len, uint8_t vat_category) ZERQANA_NOEXCEPT;

/*
 * Checks the invoice and computes its VAT breakdown and totals. Uses the builder up,
 * whether it succeeds or not: afterwards every method but destroy fails with
 * ZERQANA_ERROR_INVALID_ARGUMENT "builder has been consumed". Field problems fail with
 * ZERQANA_ERROR_VALIDATION, the message "invoice validation failed; ..." and details
 * {"issues":[...],"type":"invoice_validation"}.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_FinalizedInvoiceResult zerqana_InvoiceBuilder_build(zerqana_InvoiceBuilder *builder)
    ZERQANA_NOEXCEPT;

/* Frees the builder, used up or not; NULL does nothing. */
ZERQANA_EXPORT void zerqana_InvoiceBuilder_destroy(zerqana_InvoiceBuilder *builder) ZERQANA_NOEXCEPT;

/* Frees a finalized invoice; NULL does nothing. */
ZERQANA_EXPORT void zerqana_FinalizedInvoice_destroy(zerqana_FinalizedInvoice *invoice) ZERQANA_NOEXCEPT;

/* ---------------------------------------------------------------------------------- */
/* View classes                                                                        */
/* ---------------------------------------------------------------------------------- */
/*
 * Text and decimal accessors write into `buffer` and flush it once
 * (ZERQANA_ERROR_INVALID_ARGUMENT "text must not contain NUL" when a stored text holds a
 * NUL; ZERQANA_ERROR_INTERNAL "output write failed" when it does not fit). Optional-text
 * accessors answer a new zerqana_Text or NULL when the field is absent; object accessors a
 * new object or NULL when absent. Plain-value accessors cannot fail (they answer 0 for a
 * NULL handle). destroy(NULL) does nothing.
 */

/*
 * A new address. The country code (ISO 3166-1 alpha-2 or alpha-3, any letter case, white
 * space around it allowed) is checked first and stored as the upper-case alpha-3 code;
 * otherwise ZERQANA_ERROR_INVALID_ARGUMENT "Invalid country code: {}". The other texts are
 * stored unchanged.
 */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_AddressResult zerqana_Address_new(
    const char *country_code_ptr, size_t country_code_len, const char *city_ptr, size_t city_len,
    const char *street_ptr, size_t street_len, const char *building_number_ptr, size_t building_number_len,
    const char *postal_code_ptr, size_t postal_code_len, zerqana_OptionalText additional_street,
    zerqana_OptionalText additional_number, zerqana_OptionalText district) ZERQANA_NOEXCEPT;
/* Writes the street name into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Address_street(const zerqana_Address *address,
                                                     zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The additional street name as a new zerqana_Text; NULL when absent. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_Address_additional_street(const zerqana_Address *address) ZERQANA_NOEXCEPT;
/* Writes the building number into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Address_building_number(const zerqana_Address *address,
                                                              zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The additional number as a new zerqana_Text; NULL when absent. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_Address_additional_number(const zerqana_Address *address) ZERQANA_NOEXCEPT;
/* Writes the city name into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Address_city(const zerqana_Address *address,
                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The district as a new zerqana_Text; NULL when absent. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_Address_district(const zerqana_Address *address) ZERQANA_NOEXCEPT;
/* Writes the postal code into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Address_postal_code(const zerqana_Address *address,
                                                          zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The upper-case ISO 3166-1 alpha-3 code. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Address_country_code(const zerqana_Address *address,
                                                           zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Frees the address; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Address_destroy(zerqana_Address *address) ZERQANA_NOEXCEPT;

/* A seller or buyer. The address is always present; VAT id and other id may be NULL. */
/* Writes the party's name into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_Party_name(const zerqana_Party *party,
                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* A new copy of the party's address (always present). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_AddressResult zerqana_Party_address(const zerqana_Party *party) ZERQANA_NOEXCEPT;
/* A new copy of the VAT number; NULL when the party has none. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_VatIdResult zerqana_Party_vat_id(const zerqana_Party *party) ZERQANA_NOEXCEPT;
/* A new copy of the other identifier with its scheme; NULL when absent. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_OtherIdResult zerqana_Party_other_id(const zerqana_Party *party) ZERQANA_NOEXCEPT;
/* Frees the party; NULL does nothing. */
ZERQANA_EXPORT void zerqana_Party_destroy(zerqana_Party *party) ZERQANA_NOEXCEPT;

/* Writes the VAT number into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_VatId_value(const zerqana_VatId *vat_id,
                                                  zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Frees the VAT number; NULL does nothing. */
ZERQANA_EXPORT void zerqana_VatId_destroy(zerqana_VatId *vat_id) ZERQANA_NOEXCEPT;

/* Writes the identifier into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_OtherId_value(const zerqana_OtherId *other_id,
                                                    zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The identifier's scheme (e.g. "CRN") as a new zerqana_Text; NULL when absent. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_OtherId_scheme(const zerqana_OtherId *other_id) ZERQANA_NOEXCEPT;
/* Frees the identifier; NULL does nothing. */
ZERQANA_EXPORT void zerqana_OtherId_destroy(zerqana_OtherId *other_id) ZERQANA_NOEXCEPT;

/* Writes the note's language code into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceNote_language(const zerqana_InvoiceNote *note,
                                                           zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the note's text into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceNote_text(const zerqana_InvoiceNote *note,
                                                       zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Frees the note; NULL does nothing. */
ZERQANA_EXPORT void zerqana_InvoiceNote_destroy(zerqana_InvoiceNote *note) ZERQANA_NOEXCEPT;

/* Writes the original invoice's number into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_OriginalInvoiceRef_id(const zerqana_OriginalInvoiceRef *ref,
                                                            zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The original invoice's UUID as a new zerqana_Text; NULL when absent. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_OriginalInvoiceRef_uuid(const zerqana_OriginalInvoiceRef *ref)
    ZERQANA_NOEXCEPT;
/* "YYYY-MM-DD" when present. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_OriginalInvoiceRef_issue_date(const zerqana_OriginalInvoiceRef *ref)
    ZERQANA_NOEXCEPT;
/* Frees the reference; NULL does nothing. */
ZERQANA_EXPORT void zerqana_OriginalInvoiceRef_destroy(zerqana_OriginalInvoiceRef *ref) ZERQANA_NOEXCEPT;

/* The fields of a built invoice. */
/* Writes the invoice number into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_id(const zerqana_InvoiceData *data,
                                                     zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the invoice's UUID into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_uuid(const zerqana_InvoiceData *data,
                                                       zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* "YYYY-MM-DDTHH:MM:SSZ". */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_issue_datetime(const zerqana_InvoiceData *data,
                                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The upper-case ISO 4217 code. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_currency(const zerqana_InvoiceData *data,
                                                           zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the previous invoice hash into buffer, as given to the builder. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_previous_invoice_hash(const zerqana_InvoiceData *data,
                                                                        zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The invoice counter value (0 for NULL). */
ZERQANA_EXPORT uint64_t zerqana_InvoiceData_invoice_counter(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* A new copy of the seller (always present). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_PartyResult zerqana_InvoiceData_seller(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* A new copy of the buyer; NULL when the invoice has none. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_PartyResult zerqana_InvoiceData_buyer(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* The number of lines (0 for NULL). */
ZERQANA_EXPORT size_t zerqana_InvoiceData_line_items_len(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* A copy of line `index` (0-based); ZERQANA_ERROR_INVALID_ARGUMENT "line item index out of
 * bounds" when index is not below zerqana_InvoiceData_line_items_len. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceLineItemResult zerqana_InvoiceData_line_item(const zerqana_InvoiceData *data,
                                                                           size_t index) ZERQANA_NOEXCEPT;
/* Writes the payment means code into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_payment_means_code(const zerqana_InvoiceData *data,
                                                                     zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The document VAT category, a ZERQANA_VAT_CATEGORY_* value (0 for NULL). */
ZERQANA_EXPORT uint8_t zerqana_InvoiceData_vat_category(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* The invoice kind, a ZERQANA_INVOICE_KIND_* value (0 for NULL). */
ZERQANA_EXPORT uint8_t zerqana_InvoiceData_invoice_type_kind(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* The sub type, a ZERQANA_INVOICE_SUB_TYPE_* value (0 for NULL). */
ZERQANA_EXPORT uint8_t zerqana_InvoiceData_invoice_sub_type(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* The transaction flags, ZERQANA_FLAG_* bits (0 for none and for NULL). */
ZERQANA_EXPORT uint8_t zerqana_InvoiceData_flags_raw(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* A new copy of the note; NULL when the invoice has none. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_InvoiceNoteResult zerqana_InvoiceData_note(const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* The document-level allowance reason as a new zerqana_Text; NULL when absent. A built
 * invoice writes it on its charge too when the charge has no reason of its own. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_InvoiceData_allowance_reason(const zerqana_InvoiceData *data)
    ZERQANA_NOEXCEPT;
/* The document-level charge's own reason as a new zerqana_Text; NULL when absent. Only a
 * document read back has one: the reader keeps the reasons of allowances and of charges
 * apart (the last of each kind), and the builder sets none. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_InvoiceData_charge_reason(const zerqana_InvoiceData *data)
    ZERQANA_NOEXCEPT;
/* Writes the document-level discount amount into buffer ("0" when none). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_invoice_level_discount(const zerqana_InvoiceData *data,
                                                                         zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the document-level charge amount into buffer ("0" when none). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceData_invoice_level_charge(const zerqana_InvoiceData *data,
                                                                       zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Present for credit and debit notes only. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_OriginalInvoiceRefResult zerqana_InvoiceData_original_invoice_ref(
    const zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;
/* The reason of a credit or debit note as a new zerqana_Text; NULL for other kinds. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_TextResult zerqana_InvoiceData_original_invoice_reason(const zerqana_InvoiceData *data)
    ZERQANA_NOEXCEPT;
/* Frees the data; NULL does nothing. */
ZERQANA_EXPORT void zerqana_InvoiceData_destroy(zerqana_InvoiceData *data) ZERQANA_NOEXCEPT;

/* One invoice line. */
/* Writes the line's description into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_description(const zerqana_InvoiceLineItem *item,
                                                                  zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the unit code (UN/ECE rec. 20, e.g. "PCE") into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_unit_code(const zerqana_InvoiceLineItem *item,
                                                                zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the quantity into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_quantity(const zerqana_InvoiceLineItem *item,
                                                               zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the unit price into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_unit_price(const zerqana_InvoiceLineItem *item,
                                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the line amount (quantity x unit price, two places) into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_total_amount(const zerqana_InvoiceLineItem *item,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the VAT rate in percent into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_vat_rate(const zerqana_InvoiceLineItem *item,
                                                               zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the line's VAT amount (two places) into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceLineItem_vat_amount(const zerqana_InvoiceLineItem *item,
                                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* The line's VAT category, a ZERQANA_VAT_CATEGORY_* value (0 for NULL). */
ZERQANA_EXPORT uint8_t zerqana_InvoiceLineItem_vat_category(const zerqana_InvoiceLineItem *item) ZERQANA_NOEXCEPT;
/* Frees the line; NULL does nothing. */
ZERQANA_EXPORT void zerqana_InvoiceLineItem_destroy(zerqana_InvoiceLineItem *item) ZERQANA_NOEXCEPT;

/* The document totals (the VAT breakdown is kept in the object but not exposed). */
/* Writes the sum of the line amounts into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_line_extension(const zerqana_InvoiceTotals *totals,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the total VAT amount into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_tax_amount(const zerqana_InvoiceTotals *totals,
                                                               zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the sum of document-level allowances into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_allowance_total(const zerqana_InvoiceTotals *totals,
                                                                    zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the sum of document-level charges into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_charge_total(const zerqana_InvoiceTotals *totals,
                                                                 zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the amount without VAT (lines - allowances + charges) into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_taxable_amount(const zerqana_InvoiceTotals *totals,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the amount with VAT into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_tax_inclusive(const zerqana_InvoiceTotals *totals,
                                                                  zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the prepaid amount into buffer ("0" for built invoices). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_prepaid_amount(const zerqana_InvoiceTotals *totals,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Writes the payable rounding amount into buffer ("0" for built invoices). */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_payable_rounding_amount(const zerqana_InvoiceTotals *totals,
                                                                            zerqana_WriteBuffer *buffer)
    ZERQANA_NOEXCEPT;
/* Writes the amount due (with VAT, less prepaid, plus rounding) into buffer. */
ZERQANA_EXPORT ZERQANA_WARN_UNUSED_RESULT zerqana_Result zerqana_InvoiceTotals_payable_amount(const zerqana_InvoiceTotals *totals,
                                                                   zerqana_WriteBuffer *buffer) ZERQANA_NOEXCEPT;
/* Frees the totals; NULL does nothing. */
ZERQANA_EXPORT void zerqana_InvoiceTotals_destroy(zerqana_InvoiceTotals *totals) ZERQANA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZERQANA_INVOICE_H */
