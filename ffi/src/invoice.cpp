// The C classes of the invoice model: InvoiceBuilder and the view classes (Address,
// Party, VatId, OtherId, InvoiceNote, OriginalInvoiceRef, InvoiceData, InvoiceLineItem,
// InvoiceTotals). Argument checks and conversion only; the model does the work.
#include "invoice.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "common.h"
#include "invoice/invoice_type.h"

namespace zerqana::ffi {
namespace {

namespace model = zerqana::invoice;
using common::Checked;
using common::Status;

// These messages are the texts of the kInvalidArgument failures raised in this file.
// kBuilderConsumed is reported for a handle whose model builder build() has already taken and
// reset.
constexpr std::string_view kBuilderConsumed = "builder has been consumed";
constexpr std::string_view kInvalidSubType = "invalid invoice subtype";
constexpr std::string_view kInvalidType = "invalid invoice type";
constexpr std::string_view kMissingOriginalId = "missing original invoice id";
constexpr std::string_view kMissingOriginalReason = "missing original invoice reason";
constexpr std::string_view kInvalidVatCategory = "invalid VAT category";
constexpr std::string_view kInvalidFlags = "invalid invoice flags";
constexpr std::string_view kLineIndexOutOfBounds = "line item index out of bounds";

// A decimal argument: the text check, then Decimal::from_str. A refused text is reported
// as the decimal error with the field name in front of its message.
Checked<Decimal> decimal_arg(const char* ptr, std::size_t len, std::string_view field) {
  // text_view rejects the pointer and length pair before any parsing. That failure comes back as
  // it is, without the field name in front, because the prefix is only added to decimal errors.
  ZQ_ASSIGN_OR_RETURN(std::string_view text, common::text_view(ptr, len));
  auto parsed = Decimal::from_str(text);
  if (parsed) return *parsed;
  // The parse error is converted with core_error, and its message is rewritten only when the code
  // is not kInternalFailure. For example, a refused quantity text is reported as "quantity: "
  // followed by the decimal error's own text, while internal failures keep their message
  // unchanged.
  common::ErrorPtr error = common::core_error(parsed.error());
  if (error->code != common::kInternalFailure) {
    error->message = std::string(field) + ": " + parsed.error().to_string();
  }
  return Err(std::move(error));
}

// The C byte goes through vat_category_from_index. Any byte that the lookup refuses becomes
// kInvalidArgument with kInvalidVatCategory, so no unchecked cast to VatCategory happens here.
Checked<model::VatCategory> category_arg(std::uint8_t value) {
  auto category = model::vat_category_from_index(value);
  if (!category) return common::fail(common::kInvalidArgument, kInvalidVatCategory);
  return *category;
}

// The held builder, after every argument has been checked.
Checked<model::InvoiceBuilder*> held(InvoiceBuilder* builder) {
  // The caller must already have checked the handle for null (builder_method and build do this
  // through require). The answer points into the handle's own storage and stays valid only until
  // build() resets it or the handle is deleted.
  if (!builder->builder) return common::fail(common::kInvalidArgument, kBuilderConsumed);
  return &*builder->builder;
}

// Runs a builder method: null-handle check, then `body` (argument checks, then held()).
template <class Body>
zerqana_Result builder_method(InvoiceBuilder* builder, Body&& body) noexcept {
  // require() fails first on a null handle, so body never sees a null builder. frame then turns
  // the Status into the C result.
  return common::frame([&]() -> Status {
    ZQ_TRY(common::require(builder));
    return body();
  });
}

// A setter of one text field of the builder.
template <class Apply>
zerqana_Result set_text(InvoiceBuilder* builder, const char* ptr, std::size_t len, Apply&& apply) noexcept {
  return builder_method(builder, [&]() -> Status {
    // The text is converted before held() is called, so bad text is reported even on a consumed
    // builder. The field is assigned only after every check passes, so a failing call leaves the
    // builder as it was.
    ZQ_ASSIGN_OR_RETURN(std::string text, common::text(ptr, len));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    apply(*b, std::move(text));
    return {};
  });
}

// A setter of one decimal field of the builder.
template <class Apply>
zerqana_Result set_decimal(InvoiceBuilder* builder, const char* ptr, std::size_t len, std::string_view field,
                           Apply&& apply) noexcept {
  return builder_method(builder, [&]() -> Status {
    // The decimal is parsed and checked before the builder is looked up, so a refused amount
    // leaves the field unchanged. The field name passed in only labels the error message.
    ZQ_ASSIGN_OR_RETURN(Decimal amount, decimal_arg(ptr, len, field));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    apply(*b, amount);
    return {};
  });
}

// The other id of a party: present when its value is; the scheme is only looked at then.
Checked<std::optional<model::OtherId>> other_id_arg(const zerqana_OptionalText& value,
                                                    const zerqana_OptionalText& scheme) {
  // When the value is absent, the scheme is ignored, even if it is present or its text would be
  // refused. When the value is present, the scheme may still be absent, and the OtherId then
  // carries no scheme.
  if (!value.present) return std::optional<model::OtherId>();
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string> id, common::optional_text(value));
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string> scheme_text, common::optional_text(scheme));
  return std::optional<model::OtherId>(model::OtherId{std::move(*id), std::move(scheme_text)});
}

Checked<model::Address> address_arg(const Address* address) {
  // A null Address handle is refused. Otherwise the model address is copied out of the handle, so
  // the party keeps its own address and the caller's Address handle stays independent and must
  // still be destroyed by the caller.
  ZQ_TRY(common::require(address));
  return address->value;
}

// ---- Accessor shapes --------------------------------------------------------------------

template <class H, class Get>
zerqana_Result write_text(const H* handle, zerqana_WriteBuffer* buffer, Get&& get) noexcept {
  // get may return a string reference or a string_view. require() runs inside frame_write, so a
  // null handle fails through the same buffer-writing frame as a write error.
  return common::frame_write(buffer, [&](zerqana_WriteBuffer& out) -> Status {
    ZQ_TRY(common::require(handle));
    return common::write(get(*handle), out);
  });
}

template <class H, class Get>
zerqana_Result write_decimal(const H* handle, zerqana_WriteBuffer* buffer, Get&& get) noexcept {
  // Decimals are written as the text of Decimal::to_string, so every decimal accessor shares the
  // buffer handling of write_text.
  return write_text(handle, buffer, [&](const H& h) { return get(h).to_string(); });
}

template <class H, class Get>
zerqana_TextResult optional_text_result(const H* handle, Get&& get) noexcept {
  // An absent field is a success with a null text, not an error. A present field yields a new
  // zerqana_Text holding a copy of the string.
  return common::frame<zerqana_TextResult>([&]() -> Checked<std::unique_ptr<zerqana_Text>> {
    ZQ_TRY(common::require(handle));
    // Binding to a const reference also accepts getters that return an optional by value, as
    // original_invoice_reason does. The temporary then lives until the end of this block.
    const std::optional<std::string>& value = get(*handle);
    if (!value) return std::unique_ptr<zerqana_Text>();
    return std::make_unique<zerqana_Text>(zerqana_Text{*value});
  });
}

// An object accessor: `make` answers a new view object, or null when the field is absent.
template <class R, class H, class Make>
R object_result(const H* handle, Make&& make) noexcept {
  // The checked type is taken from make's own return type, so each caller's unique_ptr flows into
  // frame<R> unchanged. A null unique_ptr from make is reported as a successful absent field.
  return common::frame<R>([&]() -> Checked<decltype(make(*handle))> {
    ZQ_TRY(common::require(handle));
    return make(*handle);
  });
}

template <class T, class Get>
T plain_value(const void* handle, Get&& get) noexcept {
  // These accessors have no error channel. A null handle, and any failure that frame_or catches,
  // both give T{}. For example, line_items_len on a null handle answers 0, the same as an invoice
  // with no line items.
  return common::frame_or<T>(T{}, [&]() -> T { return handle == nullptr ? T{} : get(); });
}

template <class Role>
std::unique_ptr<Party> party_view(const model::Party<Role>& party) {
  // Seller and buyer parties, whatever their role type, become the same Party view. Name, address,
  // VAT id and other id are passed into a new view object, with the VAT id wrapped in an optional.
  return std::make_unique<Party>(Party{party.name(), party.address(),
                                       std::optional<model::VatId>(party.vat_id()), party.other_id()});
}

}  // namespace
}  // namespace zerqana::ffi

using namespace zerqana::ffi;  // NOLINT: the exports below are the C face of this namespace
namespace model = zerqana::invoice;
using zerqana::Decimal;

// ---- InvoiceBuilder ---------------------------------------------------------------------

extern "C" {

zerqana_InvoiceBuilderResult zerqana_InvoiceBuilder_new(uint8_t kind, uint8_t sub_type,
                                                        zerqana_OptionalText original_id,
                                                        zerqana_OptionalText original_uuid,
                                                        zerqana_OptionalText original_issue_date,
                                                        zerqana_OptionalText original_reason) noexcept {
  return common::frame<zerqana_InvoiceBuilderResult>([&]() -> common::Checked<std::unique_ptr<InvoiceBuilder>> {
    // The sub types are treated as consecutive values ending at Simplified, so any byte above it
    // is refused before the kind is examined. A bad sub type is therefore reported even for a bad
    // kind.
    if (sub_type > static_cast<std::uint8_t>(model::InvoiceSubType::Simplified)) {
      return common::fail(common::kInvalidArgument, kInvalidSubType);
    }
    // The cast is reached only after the range check above, so st always holds a value no greater
    // than Simplified.
    auto st = static_cast<model::InvoiceSubType>(sub_type);
    auto make = [](model::InvoiceType type) {
      return std::make_unique<InvoiceBuilder>(InvoiceBuilder{model::InvoiceBuilder(std::move(type))});
    };
    // Tax invoices and prepayments return here, and all four original_* arguments are ignored for
    // them, even when present or unreadable.
    if (kind == model::InvoiceType::TaxInvoice) return make(model::InvoiceType::tax_invoice(st));
    if (kind == model::InvoiceType::Prepayment) return make(model::InvoiceType::prepayment(st));
    // Only credit and debit notes reach the code below, and both need a reference to the original
    // invoice and a reason.
    if (kind != model::InvoiceType::CreditNote && kind != model::InvoiceType::DebitNote) {
      return common::fail(common::kInvalidArgument, kInvalidType);
    }
    // The checks run in this order: id presence, then the text of id, uuid and date, then date
    // normalization, then reason presence. A bad uuid is therefore reported before a missing
    // reason.
    if (!original_id.present) return common::fail(common::kInvalidArgument, kMissingOriginalId);
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> id, common::optional_text(original_id));
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> uuid, common::optional_text(original_uuid));
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> date_text, common::optional_text(original_issue_date));
    std::optional<std::string> issue_date;
    if (date_text) {
      // Only a present date is normalized, and the normalized text is stored in place of the given
      // one. A refused date surfaces as the model's error through core_error, and an absent date
      // stays absent.
      auto normalized = model::normalize_original_issue_date(*date_text);
      if (!normalized) return zerqana::Err(common::core_error(std::move(normalized).error()));
      issue_date = std::move(normalized).value();
    }
    if (!original_reason.present) return common::fail(common::kInvalidArgument, kMissingOriginalReason);
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> reason, common::optional_text(original_reason));
    // The id was checked as present above, so it is moved out of its optional here. The uuid and
    // the normalized date stay optional.
    model::OriginalInvoiceRef original{std::move(*id), std::move(uuid), std::move(issue_date)};
    // The kind alone picks between credit_note and debit_note. Both receive the same sub type,
    // original reference and reason.
    return make(kind == model::InvoiceType::CreditNote
                    ? model::InvoiceType::credit_note(st, std::move(original), std::move(*reason))
                    : model::InvoiceType::debit_note(st, std::move(original), std::move(*reason)));
  });
}

// Each call replaces any id set earlier. The text is copied into the builder, so the caller's
// buffer can be reused once this returns.
zerqana_Result zerqana_InvoiceBuilder_set_id(zerqana_InvoiceBuilder* builder, const char* ptr, size_t len) noexcept {
  return set_text(builder, ptr, len, [](model::InvoiceBuilder& b, std::string v) { b.id = std::move(v); });
}

// Like set_id, this replaces the stored uuid. The model builder, not this setter, decides at
// build() whether the text is acceptable.
zerqana_Result zerqana_InvoiceBuilder_set_uuid(zerqana_InvoiceBuilder* builder, const char* ptr, size_t len) noexcept {
  return set_text(builder, ptr, len, [](model::InvoiceBuilder& b, std::string v) { b.uuid = std::move(v); });
}

zerqana_Result zerqana_InvoiceBuilder_set_issue_datetime(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                         size_t len) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    ZQ_ASSIGN_OR_RETURN(std::string text, common::text(ptr, len));
    // The parsed timestamp is thrown away. The parse only refuses bad text before the builder is
    // touched, so a failing call leaves any earlier issue_datetime in place.
    auto checked = model::InvoiceTimestamp::parse(text);
    if (!checked) return zerqana::Err(common::core_error(std::move(checked).error()));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    b->issue_datetime = std::move(text);  // kept as given; build() parses it again
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_currency(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                   size_t len) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    ZQ_ASSIGN_OR_RETURN(std::string text, common::text(ptr, len));
    // As with the issue datetime, the currency is parsed only to validate it, and the builder
    // keeps the text as given. A refused code leaves the current currency unchanged.
    auto checked = model::CurrencyCode::parse(text);
    if (!checked) return zerqana::Err(common::core_error(std::move(checked).error()));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    b->currency = std::move(text);
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_previous_invoice_hash(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                                size_t len) noexcept {
  // The hash text gets no check here beyond the text conversion. Any content check belongs to the
  // model at build().
  return set_text(builder, ptr, len,
                  [](model::InvoiceBuilder& b, std::string v) { b.previous_invoice_hash = std::move(v); });
}

// Every uint64_t value is accepted, so the only failures are a null or consumed handle.
zerqana_Result zerqana_InvoiceBuilder_set_invoice_counter(zerqana_InvoiceBuilder* builder, uint64_t counter) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    b->invoice_counter = counter;
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_payment_means_code(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                             size_t len) noexcept {
  // The payment means code is stored as plain text, with no check against a list here.
  return set_text(builder, ptr, len,
                  [](model::InvoiceBuilder& b, std::string v) { b.payment_means_code = std::move(v); });
}

zerqana_Result zerqana_InvoiceBuilder_set_vat_category(zerqana_InvoiceBuilder* builder, uint8_t category) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    // An invalid category byte is reported before the consumed check, and the builder-level
    // category is then replaced.
    ZQ_ASSIGN_OR_RETURN(model::VatCategory value, category_arg(category));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    b->vat_category = value;
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_flags(zerqana_InvoiceBuilder* builder, uint8_t flags) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    // from_bits decides which byte values are valid flags. A refused byte becomes kInvalidFlags,
    // and the flags held earlier stay unchanged.
    auto value = model::InvoiceFlags::from_bits(flags);
    if (!value) return common::fail(common::kInvalidArgument, kInvalidFlags);
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    b->flags = *value;
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_note(zerqana_InvoiceBuilder* builder, const char* text_ptr, size_t text_len,
                                               const char* language_ptr, size_t language_len) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    // Both text and language are required, and together they replace any earlier note in a single
    // assignment. A failure in either leaves the old note in place.
    ZQ_ASSIGN_OR_RETURN(std::string text, common::text(text_ptr, text_len));
    ZQ_ASSIGN_OR_RETURN(std::string language, common::text(language_ptr, language_len));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    b->note = model::InvoiceNote{std::move(text), std::move(language)};
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_seller(zerqana_InvoiceBuilder* builder, const char* name_ptr,
                                                 size_t name_len, const zerqana_Address* address, const char* vat_ptr,
                                                 size_t vat_len, zerqana_OptionalText other_id,
                                                 zerqana_OptionalText other_id_scheme) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    // The arguments are converted in this order: other id, name, address, VAT text. The first that
    // fails is reported. Party::create then checks them together, and its refusal comes back
    // through core_error before the builder is looked up.
    ZQ_ASSIGN_OR_RETURN(std::optional<model::OtherId> other, other_id_arg(other_id, other_id_scheme));
    ZQ_ASSIGN_OR_RETURN(std::string name, common::text(name_ptr, name_len));
    ZQ_ASSIGN_OR_RETURN(model::Address copied, address_arg(address));
    ZQ_ASSIGN_OR_RETURN(std::string vat, common::text(vat_ptr, vat_len));
    auto party = model::Party<model::SellerRole>::create(std::move(name), std::move(copied), std::move(vat),
                                                         std::move(other));
    if (!party) return zerqana::Err(common::core_error(std::move(party).error()));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    // This replaces any seller set earlier. The seller's VAT text is required here, unlike the
    // buyer's, which is optional.
    b->seller = std::move(*party);
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_buyer(zerqana_InvoiceBuilder* builder, const char* name_ptr,
                                                size_t name_len, const zerqana_Address* address,
                                                zerqana_OptionalText vat_number, zerqana_OptionalText other_id,
                                                zerqana_OptionalText other_id_scheme) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    ZQ_ASSIGN_OR_RETURN(std::optional<model::OtherId> other, other_id_arg(other_id, other_id_scheme));
    ZQ_ASSIGN_OR_RETURN(std::string name, common::text(name_ptr, name_len));
    ZQ_ASSIGN_OR_RETURN(model::Address copied, address_arg(address));
    // The buyer's VAT number may be absent. Whether that is acceptable together with the other
    // fields is decided by Party<BuyerRole>::create.
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> vat, common::optional_text(vat_number));
    auto party = model::Party<model::BuyerRole>::create(std::move(name), std::move(copied), std::move(vat),
                                                        std::move(other));
    if (!party) return zerqana::Err(common::core_error(std::move(party).error()));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    // This replaces any buyer set earlier. Because the assignment comes after create succeeded, a
    // refused buyer leaves the previous one in place.
    b->buyer = std::move(*party);
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_set_allowance(zerqana_InvoiceBuilder* builder, const char* reason_ptr,
                                                    size_t reason_len, const char* amount_ptr,
                                                    size_t amount_len) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    // The reason and the amount are both checked before either is stored, so a refused amount
    // changes neither field. Parse errors carry the label "allowance".
    ZQ_ASSIGN_OR_RETURN(std::string reason, common::text(reason_ptr, reason_len));
    ZQ_ASSIGN_OR_RETURN(Decimal amount, decimal_arg(amount_ptr, amount_len, "allowance"));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    // This writes the same two fields as allowance_reason and invoice_level_discount. Whichever
    // call comes last sets each field.
    b->allowance_reason = std::move(reason);
    b->invoice_level_discount = amount;
    return {};
  });
}

zerqana_Result zerqana_InvoiceBuilder_allowance_reason(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                       size_t len) noexcept {
  // This sets only the reason and leaves the discount as it was.
  return set_text(builder, ptr, len,
                  [](model::InvoiceBuilder& b, std::string v) { b.allowance_reason = std::move(v); });
}

zerqana_Result zerqana_InvoiceBuilder_invoice_level_discount(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                             size_t len) noexcept {
  // This sets only the discount. Parse errors are labelled "invoice_level_discount".
  return set_decimal(builder, ptr, len, "invoice_level_discount",
                     [](model::InvoiceBuilder& b, Decimal v) { b.invoice_level_discount = v; });
}

zerqana_Result zerqana_InvoiceBuilder_invoice_level_charge(zerqana_InvoiceBuilder* builder, const char* ptr,
                                                           size_t len) noexcept {
  // This sets the invoice-level charge. Parse errors are labelled "invoice_level_charge".
  return set_decimal(builder, ptr, len, "invoice_level_charge",
                     [](model::InvoiceBuilder& b, Decimal v) { b.invoice_level_charge = v; });
}

zerqana_Result zerqana_InvoiceBuilder_add_line_item(zerqana_InvoiceBuilder* builder, const char* description_ptr,
                                                    size_t description_len, const char* quantity_ptr,
                                                    size_t quantity_len, const char* unit_code_ptr,
                                                    size_t unit_code_len, const char* unit_price_ptr,
                                                    size_t unit_price_len, const char* vat_rate_ptr,
                                                    size_t vat_rate_len, uint8_t vat_category) noexcept {
  return builder_method(builder, [&]() -> common::Status {
    // The arguments are checked in parameter order: description, quantity, unit code, unit price,
    // VAT rate, category. Each decimal error is labelled with its field name.
    ZQ_ASSIGN_OR_RETURN(std::string description, common::text(description_ptr, description_len));
    ZQ_ASSIGN_OR_RETURN(Decimal quantity, decimal_arg(quantity_ptr, quantity_len, "quantity"));
    ZQ_ASSIGN_OR_RETURN(std::string unit_code, common::text(unit_code_ptr, unit_code_len));
    ZQ_ASSIGN_OR_RETURN(Decimal unit_price, decimal_arg(unit_price_ptr, unit_price_len, "unit_price"));
    ZQ_ASSIGN_OR_RETURN(Decimal vat_rate, decimal_arg(vat_rate_ptr, vat_rate_len, "vat_rate"));
    ZQ_ASSIGN_OR_RETURN(model::VatCategory category, category_arg(vat_category));
    // The line total is computed from the raw quantity and unit price, for example 3 × 1.25 = 3.75
    // before product_rounded applies its rounding. The VAT is computed by line_vat from the same
    // three inputs, not from this rounded total.
    auto total = Decimal::product_rounded(quantity, unit_price);
    // Both arithmetic errors are wrapped in InvoiceError before conversion, and nothing has been
    // added to the builder at that point.
    if (!total) return zerqana::Err(common::core_error(zerqana::InvoiceError(total.error())));
    auto vat = Decimal::line_vat(quantity, unit_price, vat_rate);
    if (!vat) return zerqana::Err(common::core_error(zerqana::InvoiceError(vat.error())));
    ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
    // Each successful call appends one item. Nothing in this file removes or replaces a line item.
    b->line_items.push_back(model::LineItem{std::move(description), std::move(unit_code), quantity, unit_price,
                                            *total, vat_rate, *vat, category});
    return {};
  });
}

zerqana_FinalizedInvoiceResult zerqana_InvoiceBuilder_build(zerqana_InvoiceBuilder* builder) noexcept {
  return common::frame<zerqana_FinalizedInvoiceResult>(
      [&]() -> common::Checked<std::unique_ptr<FinalizedInvoice>> {
        // The null check and the consumed check come first. A second build() on the same handle
        // fails with kBuilderConsumed and does not touch the earlier invoice.
        ZQ_TRY(common::require(builder));
        ZQ_ASSIGN_OR_RETURN(model::InvoiceBuilder * b, held(builder));
        // Used up from here on, whatever the outcome.
        model::InvoiceBuilder taken = std::move(*b);
        // The data was moved out first because b points into the storage that reset() destroys.
        // After this line held() fails for every later call on the handle, whether or not build
        // succeeds.
        builder->builder.reset();
        // When build fails, the error is returned, but the handle stays consumed. To retry, the
        // caller has to create a new builder and set every field again.
        auto built = std::move(taken).build();
        if (!built) return zerqana::Err(common::core_error(std::move(built).error()));
        // On success a new FinalizedInvoice handle owns the built invoice. The builder handle
        // remains allocated and still needs zerqana_InvoiceBuilder_destroy.
        return std::make_unique<FinalizedInvoice>(FinalizedInvoice{std::move(*built)});
      });
}

// Deleting a null pointer does nothing, and consumed builders are deleted the same way as unbuilt
// ones.
void zerqana_InvoiceBuilder_destroy(zerqana_InvoiceBuilder* builder) noexcept { delete builder; }

void zerqana_FinalizedInvoice_destroy(zerqana_FinalizedInvoice* invoice) noexcept { delete invoice; }

// ---- Address ----------------------------------------------------------------------------

zerqana_AddressResult zerqana_Address_new(const char* country_code_ptr, size_t country_code_len, const char* city_ptr,
                                          size_t city_len, const char* street_ptr, size_t street_len,
                                          const char* building_number_ptr, size_t building_number_len,
                                          const char* postal_code_ptr, size_t postal_code_len,
                                          zerqana_OptionalText additional_street,
                                          zerqana_OptionalText additional_number,
                                          zerqana_OptionalText district) noexcept {
  // The country code is parsed first, so a refused code is reported before any other field is
  // converted. Only the parsed CountryCode is kept, not its input text.
  return common::frame<zerqana_AddressResult>([&]() -> common::Checked<std::unique_ptr<Address>> {
    ZQ_ASSIGN_OR_RETURN(std::string_view code_text, common::text_view(country_code_ptr, country_code_len));
    auto country = model::CountryCode::parse(code_text);
    if (!country) return zerqana::Err(common::core_error(std::move(country).error()));
    ZQ_ASSIGN_OR_RETURN(std::string city, common::text(city_ptr, city_len));
    ZQ_ASSIGN_OR_RETURN(std::string street, common::text(street_ptr, street_len));
    ZQ_ASSIGN_OR_RETURN(std::string building, common::text(building_number_ptr, building_number_len));
    ZQ_ASSIGN_OR_RETURN(std::string postal, common::text(postal_code_ptr, postal_code_len));
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> extra_street, common::optional_text(additional_street));
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> extra_number, common::optional_text(additional_number));
    ZQ_ASSIGN_OR_RETURN(std::optional<std::string> district_text, common::optional_text(district));
    // The model constructor takes its fields in a different order from the C parameters: street,
    // extra street, building, extra number, city, postal code, district, country.
    return std::make_unique<Address>(Address{model::Address{
        std::move(street), std::move(extra_street), std::move(building), std::move(extra_number), std::move(city),
        std::move(postal), std::move(district_text), std::move(*country)}});
  });
}

zerqana_Result zerqana_Address_street(const zerqana_Address* address, zerqana_WriteBuffer* buffer) noexcept {
  // Required address fields are written into the caller's buffer. The optional ones below return a
  // text result, which is null when absent.
  return write_text(address, buffer, [](const Address& a) -> const std::string& { return a.value.street; });
}
zerqana_TextResult zerqana_Address_additional_street(const zerqana_Address* address) noexcept {
  return optional_text_result(address, [](const Address& a) -> const auto& { return a.value.additional_street; });
}
zerqana_Result zerqana_Address_building_number(const zerqana_Address* address, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(address, buffer, [](const Address& a) -> const std::string& { return a.value.building_number; });
}
zerqana_TextResult zerqana_Address_additional_number(const zerqana_Address* address) noexcept {
  return optional_text_result(address, [](const Address& a) -> const auto& { return a.value.additional_number; });
}
zerqana_Result zerqana_Address_city(const zerqana_Address* address, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(address, buffer, [](const Address& a) -> const std::string& { return a.value.city; });
}
zerqana_TextResult zerqana_Address_district(const zerqana_Address* address) noexcept {
  return optional_text_result(address, [](const Address& a) -> const auto& { return a.value.district; });
}
zerqana_Result zerqana_Address_postal_code(const zerqana_Address* address, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(address, buffer, [](const Address& a) -> const std::string& { return a.value.postal_code; });
}
zerqana_Result zerqana_Address_country_code(const zerqana_Address* address, zerqana_WriteBuffer* buffer) noexcept {
  // The text comes from the parsed CountryCode's as_str, returned by value rather than as a
  // reference to a stored string.
  return write_text(address, buffer, [](const Address& a) { return a.value.country_code.as_str(); });
}
void zerqana_Address_destroy(zerqana_Address* address) noexcept { delete address; }

// ---- Party, VatId, OtherId, InvoiceNote, OriginalInvoiceRef -------------------------------

zerqana_Result zerqana_Party_name(const zerqana_Party* party, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(party, buffer, [](const Party& p) -> const std::string& { return p.name; });
}
zerqana_AddressResult zerqana_Party_address(const zerqana_Party* party) noexcept {
  // This always returns a new Address handle holding a copy of the party's address, so it outlives
  // the Party view and must be destroyed on its own.
  return object_result<zerqana_AddressResult>(party,
                                              [](const Party& p) { return std::make_unique<Address>(Address{p.address}); });
}
zerqana_VatIdResult zerqana_Party_vat_id(const zerqana_Party* party) noexcept {
  return object_result<zerqana_VatIdResult>(party, [](const Party& p) {
    // A party without a VAT id yields a successful null result. Otherwise a new VatId handle holds
    // a copy.
    return p.vat_id ? std::make_unique<VatId>(VatId{*p.vat_id}) : std::unique_ptr<VatId>();
  });
}
zerqana_OtherIdResult zerqana_Party_other_id(const zerqana_Party* party) noexcept {
  return object_result<zerqana_OtherIdResult>(party, [](const Party& p) {
    // As with the VAT id, an absent other id is a null result rather than an error.
    return p.other_id ? std::make_unique<OtherId>(OtherId{*p.other_id}) : std::unique_ptr<OtherId>();
  });
}
void zerqana_Party_destroy(zerqana_Party* party) noexcept { delete party; }

zerqana_Result zerqana_VatId_value(const zerqana_VatId* vat_id, zerqana_WriteBuffer* buffer) noexcept {
  // The VAT id is written through its as_str text.
  return write_text(vat_id, buffer, [](const VatId& v) { return v.value.as_str(); });
}
void zerqana_VatId_destroy(zerqana_VatId* vat_id) noexcept { delete vat_id; }

zerqana_Result zerqana_OtherId_value(const zerqana_OtherId* other_id, zerqana_WriteBuffer* buffer) noexcept {
  // o.value is the model OtherId, and its value member holds the id text that this accessor
  // writes.
  return write_text(other_id, buffer, [](const OtherId& o) -> const std::string& { return o.value.value; });
}
zerqana_TextResult zerqana_OtherId_scheme(const zerqana_OtherId* other_id) noexcept {
  // An absent scheme is a successful null text, in the same way as an OtherId built without a
  // scheme.
  return optional_text_result(other_id, [](const OtherId& o) -> const auto& { return o.value.scheme; });
}
void zerqana_OtherId_destroy(zerqana_OtherId* other_id) noexcept { delete other_id; }

zerqana_Result zerqana_InvoiceNote_language(const zerqana_InvoiceNote* note, zerqana_WriteBuffer* buffer) noexcept {
  // Both note fields are required by set_note, so these accessors always have text to write.
  return write_text(note, buffer, [](const InvoiceNote& n) -> const std::string& { return n.value.language; });
}
zerqana_Result zerqana_InvoiceNote_text(const zerqana_InvoiceNote* note, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(note, buffer, [](const InvoiceNote& n) -> const std::string& { return n.value.text; });
}
void zerqana_InvoiceNote_destroy(zerqana_InvoiceNote* note) noexcept { delete note; }

zerqana_Result zerqana_OriginalInvoiceRef_id(const zerqana_OriginalInvoiceRef* ref,
                                             zerqana_WriteBuffer* buffer) noexcept {
  // The id is written as stored. The uuid and issue date below stay optional, and the date is in
  // the form produced by normalize_original_issue_date.
  return write_text(ref, buffer, [](const OriginalInvoiceRef& r) -> const std::string& { return r.value.id; });
}
zerqana_TextResult zerqana_OriginalInvoiceRef_uuid(const zerqana_OriginalInvoiceRef* ref) noexcept {
  return optional_text_result(ref, [](const OriginalInvoiceRef& r) -> const auto& { return r.value.uuid; });
}
zerqana_TextResult zerqana_OriginalInvoiceRef_issue_date(const zerqana_OriginalInvoiceRef* ref) noexcept {
  return optional_text_result(ref, [](const OriginalInvoiceRef& r) -> const auto& { return r.value.issue_date; });
}
void zerqana_OriginalInvoiceRef_destroy(zerqana_OriginalInvoiceRef* ref) noexcept { delete ref; }

// ---- InvoiceData ------------------------------------------------------------------------

zerqana_Result zerqana_InvoiceData_id(const zerqana_InvoiceData* data, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(data, buffer, [](const InvoiceData& d) -> const std::string& { return d.value.id; });
}
zerqana_Result zerqana_InvoiceData_uuid(const zerqana_InvoiceData* data, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(data, buffer, [](const InvoiceData& d) -> const std::string& { return d.value.uuid; });
}
zerqana_Result zerqana_InvoiceData_issue_datetime(const zerqana_InvoiceData* data,
                                                  zerqana_WriteBuffer* buffer) noexcept {
  // issue_datetime and currency are written through their as_str text rather than as raw stored
  // strings.
  return write_text(data, buffer, [](const InvoiceData& d) { return d.value.issue_datetime.as_str(); });
}
zerqana_Result zerqana_InvoiceData_currency(const zerqana_InvoiceData* data, zerqana_WriteBuffer* buffer) noexcept {
  return write_text(data, buffer, [](const InvoiceData& d) { return d.value.currency.as_str(); });
}
zerqana_Result zerqana_InvoiceData_previous_invoice_hash(const zerqana_InvoiceData* data,
                                                         zerqana_WriteBuffer* buffer) noexcept {
  return write_text(data, buffer,
                    [](const InvoiceData& d) -> const std::string& { return d.value.previous_invoice_hash; });
}
// A null handle answers 0, which cannot be told apart from a real counter of zero.
uint64_t zerqana_InvoiceData_invoice_counter(const zerqana_InvoiceData* data) noexcept {
  return plain_value<std::uint64_t>(data, [&] { return data->value.invoice_counter; });
}
zerqana_PartyResult zerqana_InvoiceData_seller(const zerqana_InvoiceData* data) noexcept {
  // The seller is read without a presence test, so this result is never null for a valid handle.
  // The buyer below may be absent and then yields null.
  return object_result<zerqana_PartyResult>(data, [](const InvoiceData& d) { return party_view(d.value.seller); });
}
zerqana_PartyResult zerqana_InvoiceData_buyer(const zerqana_InvoiceData* data) noexcept {
  return object_result<zerqana_PartyResult>(data, [](const InvoiceData& d) {
    return d.value.buyer ? party_view(*d.value.buyer) : std::unique_ptr<Party>();
  });
}
size_t zerqana_InvoiceData_line_items_len(const zerqana_InvoiceData* data) noexcept {
  // The index bound for zerqana_InvoiceData_line_item. A null handle gives 0.
  return plain_value<std::size_t>(data, [&] { return data->value.line_items.size(); });
}
zerqana_InvoiceLineItemResult zerqana_InvoiceData_line_item(const zerqana_InvoiceData* data, size_t index) noexcept {
  return common::frame<zerqana_InvoiceLineItemResult>(
      [&]() -> common::Checked<std::unique_ptr<InvoiceLineItem>> {
        ZQ_TRY(common::require(data));
        // Indices run from 0 to size − 1. With three items, index 3 is refused with
        // kLineIndexOutOfBounds, and so is any index on an invoice without items.
        if (index >= data->value.line_items.size()) {
          return common::fail(common::kInvalidArgument, kLineIndexOutOfBounds);
        }
        // The item is copied into a new view, so the handle stays usable after the InvoiceData
        // handle is destroyed.
        return std::make_unique<InvoiceLineItem>(InvoiceLineItem{data->value.line_items[index]});
      });
}
zerqana_Result zerqana_InvoiceData_payment_means_code(const zerqana_InvoiceData* data,
                                                      zerqana_WriteBuffer* buffer) noexcept {
  return write_text(data, buffer, [](const InvoiceData& d) -> const std::string& { return d.value.payment_means_code; });
}
uint8_t zerqana_InvoiceData_vat_category(const zerqana_InvoiceData* data) noexcept {
  // The byte is the enum's underlying value cast down. A null handle also gives 0.
  return plain_value<std::uint8_t>(data, [&] { return static_cast<std::uint8_t>(data->value.vat_category); });
}
uint8_t zerqana_InvoiceData_invoice_type_kind(const zerqana_InvoiceData* data) noexcept {
  // Kind and sub type are read from the invoice type as enum values cast to bytes, and 0 on a null
  // handle.
  return plain_value<std::uint8_t>(data, [&] { return static_cast<std::uint8_t>(data->value.invoice_type.kind()); });
}
uint8_t zerqana_InvoiceData_invoice_sub_type(const zerqana_InvoiceData* data) noexcept {
  return plain_value<std::uint8_t>(data,
                                   [&] { return static_cast<std::uint8_t>(data->value.invoice_type.sub_type()); });
}
uint8_t zerqana_InvoiceData_flags_raw(const zerqana_InvoiceData* data) noexcept {
  // These are the raw flag bits as held by the invoice.
  return plain_value<std::uint8_t>(data, [&] { return data->value.flags.bits(); });
}
zerqana_InvoiceNoteResult zerqana_InvoiceData_note(const zerqana_InvoiceData* data) noexcept {
  return object_result<zerqana_InvoiceNoteResult>(data, [](const InvoiceData& d) {
    // When no note was set, the result is null. Otherwise a new InvoiceNote handle holds a copy.
    return d.value.note ? std::make_unique<InvoiceNote>(InvoiceNote{*d.value.note}) : std::unique_ptr<InvoiceNote>();
  });
}
zerqana_TextResult zerqana_InvoiceData_allowance_reason(const zerqana_InvoiceData* data) noexcept {
  return optional_text_result(data, [](const InvoiceData& d) -> const auto& { return d.value.allowance_reason; });
}

zerqana_TextResult zerqana_InvoiceData_charge_reason(const zerqana_InvoiceData* data) noexcept {
  return optional_text_result(data, [](const InvoiceData& d) -> const auto& { return d.value.charge_reason; });
}
zerqana_Result zerqana_InvoiceData_invoice_level_discount(const zerqana_InvoiceData* data,
                                                          zerqana_WriteBuffer* buffer) noexcept {
  // The getter returns the Decimal by value, and write_decimal formats it with to_string.
  return write_decimal(data, buffer, [](const InvoiceData& d) { return d.value.invoice_level_discount; });
}
zerqana_Result zerqana_InvoiceData_invoice_level_charge(const zerqana_InvoiceData* data,
                                                        zerqana_WriteBuffer* buffer) noexcept {
  return write_decimal(data, buffer, [](const InvoiceData& d) { return d.value.invoice_level_charge; });
}
zerqana_OriginalInvoiceRefResult zerqana_InvoiceData_original_invoice_ref(const zerqana_InvoiceData* data) noexcept {
  return object_result<zerqana_OriginalInvoiceRefResult>(data, [](const InvoiceData& d) {
    // original() answers a reference only for some invoice types. From builder_new, only credit
    // and debit notes are given one, so the other types yield a null result.
    const model::OriginalInvoiceRef* original = d.value.invoice_type.original();
    return original ? std::make_unique<OriginalInvoiceRef>(OriginalInvoiceRef{*original})
                    : std::unique_ptr<OriginalInvoiceRef>();
  });
}
zerqana_TextResult zerqana_InvoiceData_original_invoice_reason(const zerqana_InvoiceData* data) noexcept {
  // This getter returns its optional by value. optional_text_result's const reference keeps that
  // temporary alive while the text is copied.
  return optional_text_result(data, [](const InvoiceData& d) {
    const std::string* reason = d.value.invoice_type.reason();
    return reason ? std::optional<std::string>(*reason) : std::optional<std::string>();
  });
}
void zerqana_InvoiceData_destroy(zerqana_InvoiceData* data) noexcept { delete data; }

// ---- InvoiceLineItem --------------------------------------------------------------------

zerqana_Result zerqana_InvoiceLineItem_description(const zerqana_InvoiceLineItem* item,
                                                   zerqana_WriteBuffer* buffer) noexcept {
  // Line item text fields are written as stored, and the decimal fields below as to_string text.
  return write_text(item, buffer, [](const InvoiceLineItem& l) -> const std::string& { return l.value.description; });
}
zerqana_Result zerqana_InvoiceLineItem_unit_code(const zerqana_InvoiceLineItem* item,
                                                 zerqana_WriteBuffer* buffer) noexcept {
  return write_text(item, buffer, [](const InvoiceLineItem& l) -> const std::string& { return l.value.unit_code; });
}
zerqana_Result zerqana_InvoiceLineItem_quantity(const zerqana_InvoiceLineItem* item,
                                                zerqana_WriteBuffer* buffer) noexcept {
  return write_decimal(item, buffer, [](const InvoiceLineItem& l) { return l.value.quantity; });
}
zerqana_Result zerqana_InvoiceLineItem_unit_price(const zerqana_InvoiceLineItem* item,
                                                  zerqana_WriteBuffer* buffer) noexcept {
  return write_decimal(item, buffer, [](const InvoiceLineItem& l) { return l.value.unit_price; });
}
// total_amount and vat_amount are the values computed when the line was added, not recomputed
// here.
zerqana_Result zerqana_InvoiceLineItem_total_amount(const zerqana_InvoiceLineItem* item,
                                                    zerqana_WriteBuffer* buffer) noexcept {
  return write_decimal(item, buffer, [](const InvoiceLineItem& l) { return l.value.total_amount; });
}
zerqana_Result zerqana_InvoiceLineItem_vat_rate(const zerqana_InvoiceLineItem* item,
                                                zerqana_WriteBuffer* buffer) noexcept {
  return write_decimal(item, buffer, [](const InvoiceLineItem& l) { return l.value.vat_rate; });
}
zerqana_Result zerqana_InvoiceLineItem_vat_amount(const zerqana_InvoiceLineItem* item,
                                                  zerqana_WriteBuffer* buffer) noexcept {
  return write_decimal(item, buffer, [](const InvoiceLineItem& l) { return l.value.vat_amount; });
}
uint8_t zerqana_InvoiceLineItem_vat_category(const zerqana_InvoiceLineItem* item) noexcept {
  // The category byte is the enum value cast to uint8_t, with 0 on a null handle.
  return plain_value<std::uint8_t>(item, [&] { return static_cast<std::uint8_t>(item->value.vat_category); });
}
void zerqana_InvoiceLineItem_destroy(zerqana_InvoiceLineItem* item) noexcept { delete item; }

// ---- InvoiceTotals ----------------------------------------------------------------------

#define ZQ_TOTALS_ACCESSOR(field)                                                                         \
  zerqana_Result zerqana_InvoiceTotals_##field(const zerqana_InvoiceTotals* totals,                       \
                                               zerqana_WriteBuffer* buffer) noexcept {                    \
    return write_decimal(totals, buffer, [](const InvoiceTotals& t) { return t.value.field; });           \
  }
// Each use defines one zerqana_InvoiceTotals_<field> accessor, which writes the decimal field of
// that name as to_string text.
ZQ_TOTALS_ACCESSOR(line_extension)
ZQ_TOTALS_ACCESSOR(tax_amount)
ZQ_TOTALS_ACCESSOR(allowance_total)
ZQ_TOTALS_ACCESSOR(charge_total)
ZQ_TOTALS_ACCESSOR(taxable_amount)
ZQ_TOTALS_ACCESSOR(tax_inclusive)
ZQ_TOTALS_ACCESSOR(prepaid_amount)
ZQ_TOTALS_ACCESSOR(payable_rounding_amount)
ZQ_TOTALS_ACCESSOR(payable_amount)
#undef ZQ_TOTALS_ACCESSOR

void zerqana_InvoiceTotals_destroy(zerqana_InvoiceTotals* totals) noexcept { delete totals; }

}  // extern "C"
