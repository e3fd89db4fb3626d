/*
 * Validates the fields and lines of an invoice builder and turns it into a FinalizedInvoice with
 * computed VAT groups and totals. build() moves the builder into a local copy. It collects every
 * field and line issue in a fixed order and stops with a ValidationError if there are any. Only
 * then does compute_totals run, so it can rely on every required field being present. The only
 * other ways to fail are a DecimalError when an amount cannot be represented, and the two issues
 * compute_totals reports for the document-level allowance and charge. On success, own_size gives
 * the invoice a line list sized to its lines.
 */
#include "invoice/builder.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

#include "invoice/currency_code.h"
#include "invoice/timestamp.h"
#include "text/unicode_text.h"

namespace zerqana::invoice {
namespace {

// The list of lines the invoice keeps: a builder starts from its thread's kept list, which a
// larger invoice before may have grown far beyond this one's lines; the invoice, which the
// caller may keep for long, then gets a list of its own size, and the large one goes back.
std::vector<LineItem> own_size(std::vector<LineItem> lines) {
  // When fits_use accepts the bytes the list holds against the bytes its lines need, the list is
  // returned as it is. Otherwise the lines are moved into a new list reserved for exactly their
  // count.
  if (fits_use(held_bytes(lines), lines.size() * sizeof(LineItem))) return lines;
  std::vector<LineItem> own;
  own.reserve(lines.size());
  std::move(lines.begin(), lines.end(), std::back_inserter(own));
  // After std::move the old list still has its size and its large capacity, but its elements are
  // moved-from; it is handed to KeptLines::give rather than freed here.
  KeptLines::give(lines);
  return own;
}

using Issues = std::vector<ValidationIssue>;

// Rates are percentages: the VAT of an amount is amount x rate / 10^2.
constexpr std::uint32_t kPercentScale = 2;

// Issues keep the order of the calls, which is why build() and check_line run their checks in a
// fixed order. `line` is the index of the line item, or empty for a document field.
void add_issue(Issues& issues, ValidationKind kind, InvoiceField field,
               std::optional<std::size_t> line = std::nullopt) {
  issues.push_back(ValidationIssue{line, std::nullopt, std::nullopt, kind, field});
}

// Records Missing when the text is absent and Empty when it is blank; true when usable.
bool check_text(Issues& issues, const std::optional<std::string>& text, InvoiceField field) {
  // An absent field is Missing and a present but blank one is Empty; only one of the two is
  // recorded. The boolean lets callers parse the text only when it is usable.
  if (!text) {
    add_issue(issues, ValidationKind::Missing, field);
    return false;
  }
  if (text::is_blank(*text)) {
    add_issue(issues, ValidationKind::Empty, field);
    return false;
  }
  return true;
}

// Non-negative with at most kMaxAmountScale (2) fractional digits: 0 and 12.50 pass, while -1 and
// any value of scale 3 fail.
bool is_money(const Decimal& amount) { return !amount.is_negative() && amount.scale() <= kMaxAmountScale; }

// The checks of one line, in their fixed order. Returns the decimal error that ends the
// build when the line's arithmetic cannot be represented.
std::optional<DecimalError> check_line(const LineItem& line, std::size_t index, Issues& issues) {
  // Every issue recorded for this line carries the line's index.
  auto add = [&](ValidationKind kind, InvoiceField field) { add_issue(issues, kind, field, index); };
  if (text::is_blank(line.description)) add(ValidationKind::Empty, InvoiceField::LineItemDescription);
  if (text::is_blank(line.unit_code)) add(ValidationKind::Empty, InvoiceField::LineItemUnitCode);
  if (line.quantity.is_negative()) add(ValidationKind::OutOfRange, InvoiceField::LineItemQuantity);
  if (line.unit_price.is_negative()) add(ValidationKind::OutOfRange, InvoiceField::LineItemUnitPrice);
  if (line.total_amount.is_negative()) add(ValidationKind::OutOfRange, InvoiceField::LineItemTotalAmount);
  // The rate must also be money-shaped and at most 100 percent: 15 passes, while 100.01 and 12.345
  // fail.
  if (!is_money(line.vat_rate) || line.vat_rate > Decimal::from_integer(kMaxVatRatePercent)) {
    add(ValidationKind::OutOfRange, InvoiceField::LineItemVatRate);
  }
  if (line.vat_amount.is_negative()) add(ValidationKind::OutOfRange, InvoiceField::LineItemVatAmount);
  // A product that cannot be represented is not an issue: it ends the whole build with this
  // DecimalError, and the issues gathered so far are not returned.
  auto expected = Decimal::product_rounded(line.quantity, line.unit_price);
  if (!expected) return expected.error();
  // The line total must equal quantity × unit_price exactly as product_rounded gives it; otherwise
  // the total is a Mismatch.
  if (line.total_amount != *expected) add(ValidationKind::Mismatch, InvoiceField::LineItemTotalAmount);
  if (line.vat_amount.scale() > kMaxAmountScale) add(ValidationKind::OutOfRange, InvoiceField::LineItemVatAmount);
  // Any category other than Standard must carry a zero rate.
  if (line.vat_category != VatCategory::Standard && !line.vat_rate.is_zero()) {
    add(ValidationKind::Mismatch, InvoiceField::LineItemVatRate);
  }
  // Only the success of this sum matters: it proves total plus VAT is representable, and the value
  // is discarded.
  auto gross = Decimal::add(line.total_amount, line.vat_amount);
  if (!gross) return gross.error();
  return std::nullopt;
}

// Reports a failure found after all checks passed, as a one-issue ValidationError with no line
// index.
InvoiceError single_issue(ValidationKind kind, InvoiceField field) {
  Issues issues;
  add_issue(issues, kind, field);
  return InvoiceError(ValidationError{std::move(issues)});
}

// taxable x rate / 100, computed exactly on the coefficients and rounded to two places.
Result<Decimal, DecimalError> group_vat(const Decimal& taxable, const Decimal& rate) {
  // The product is taken on the coefficients at 128 bits. Example: taxable 100.50 (10050, scale 2)
  // at rate 15 (15, scale 0) gives 150750 at scale 4, that is 15.0750, which rounds to 15.08.
  __int128 product = 0;
  if (__builtin_mul_overflow(taxable.mantissa(), rate.mantissa(), &product)) {
    return Err(DecimalError(DecimalError::OutOfRange));
  }
  return Decimal::round_coefficient(product, taxable.scale() + rate.scale() + kPercentScale);
}

// Sums, VAT groups, the document-level allowance and charge, and the totals. The builder
// has passed every check.
Result<InvoiceTotals, InvoiceError> compute_totals(const InvoiceBuilder& b) {
  InvoiceTotals totals;
  std::vector<VatBreakdown>& groups = totals.vat_breakdowns;
  // Each line finds its group through an index by category and rate, so an invoice whose
  // lines carry many different rates costs no scan of every group per line; the groups
  // stay in the order of their first lines.
  std::map<std::pair<VatCategory, Decimal>, std::size_t> group_of;
  // line_extension sums every line total. try_emplace stores groups.size() only when the
  // (category, rate) key is new, so `added` tells whether this line opens a group.
  for (const LineItem& line : b.line_items) {
    auto sum = Decimal::add(totals.line_extension, line.total_amount);
    if (!sum) return Err(InvoiceError(sum.error()));
    totals.line_extension = *sum;
    const auto [at, added] = group_of.try_emplace(std::pair(line.vat_category, line.vat_rate), groups.size());
    if (added) {
      // A new group starts with this line's total as its taxable amount; its tax stays at the
      // default Decimal until the VAT loop below.
      groups.push_back(VatBreakdown{line.vat_rate, line.total_amount, Decimal(), line.vat_category});
    } else {
      VatBreakdown& group = groups[at->second];
      auto taxable = Decimal::add(group.taxable_amount, line.total_amount);
      if (!taxable) return Err(InvoiceError(taxable.error()));
      group.taxable_amount = *taxable;
    }
  }

  const Decimal& discount = b.invoice_level_discount;
  const Decimal& charge = b.invoice_level_charge;
  // With neither an allowance nor a charge, no group needs to match the document category.
  if (!discount.is_zero() || !charge.is_zero()) {
    VatBreakdown* target = nullptr;
    std::size_t candidates = 0;
    for (VatBreakdown& g : groups) {
      // A candidate shares the document's vat_category and, when adjustment_vat_rate is set, that
      // rate as well. vat_category is known to be set because build() stops on a Missing issue.
      if (g.category == *b.vat_category && (!b.adjustment_vat_rate || g.rate == *b.adjustment_vat_rate)) {
        ++candidates;
        target = &g;
      }
    }
    // Both zero and several matches are refused. Example: category Standard with lines at 15 and 5
    // and no adjustment_vat_rate gives two candidates, so the result is a VatCategory Mismatch.
    if (candidates != 1) return Err(single_issue(ValidationKind::Mismatch, InvoiceField::VatCategory));
    auto reduced = Decimal::sub(target->taxable_amount, discount);
    if (!reduced) return Err(InvoiceError(reduced.error()));
    auto adjusted = Decimal::add(*reduced, charge);
    if (!adjusted) return Err(InvoiceError(adjusted.error()));
    // Example: a group taxable of 50 with discount 80 and charge 10 gives -20, which is refused as
    // an out-of-range InvoiceLevelDiscount.
    if (adjusted->is_negative()) {
      return Err(single_issue(ValidationKind::OutOfRange, InvoiceField::InvoiceLevelDiscount));
    }
    target->taxable_amount = *adjusted;
  }

  // VAT is computed after the adjustment, so the allowance and charge change the tax of their
  // group. The document tax is the sum of the groups' rounded amounts.
  for (VatBreakdown& g : groups) {
    auto vat = group_vat(g.taxable_amount, g.rate);
    if (!vat) return Err(InvoiceError(vat.error()));
    g.tax_amount = *vat;
    auto sum = Decimal::add(totals.tax_amount, g.tax_amount);
    if (!sum) return Err(InvoiceError(sum.error()));
    totals.tax_amount = *sum;
  }

  totals.allowance_total = discount;
  totals.charge_total = charge;
  // Example: line_extension 1000, discount 100, charge 20 gives a taxable amount of 920; with tax
  // 138, tax_inclusive is 1058, and payable_amount equals it.
  auto net = Decimal::sub(totals.line_extension, discount);
  if (!net) return Err(InvoiceError(net.error()));
  auto taxable = Decimal::add(*net, charge);
  if (!taxable) return Err(InvoiceError(taxable.error()));
  totals.taxable_amount = *taxable;
  auto inclusive = Decimal::add(totals.taxable_amount, totals.tax_amount);
  if (!inclusive) return Err(InvoiceError(inclusive.error()));
  totals.tax_inclusive = *inclusive;
  totals.payable_amount = totals.tax_inclusive;
  return totals;
}

}  // namespace

// Moving into a local builder leaves *this moved-from on every return path, including failures.
Result<FinalizedInvoice, InvoiceError> InvoiceBuilder::build() && {
  InvoiceBuilder b = std::move(*this);
  Issues issues;

  check_text(issues, b.id, InvoiceField::Id);
  check_text(issues, b.uuid, InvoiceField::Uuid);
  std::optional<InvoiceTimestamp> timestamp;
  // The timestamp is parsed only from usable text; a parse failure adds InvalidFormat, and on
  // success the value is kept for the invoice data.
  if (check_text(issues, b.issue_datetime, InvoiceField::IssueDateTime)) {
    auto parsed = InvoiceTimestamp::parse(*b.issue_datetime);
    if (parsed) {
      timestamp = std::move(*parsed);
    } else {
      add_issue(issues, ValidationKind::InvalidFormat, InvoiceField::IssueDateTime);
    }
  }
  std::optional<CurrencyCode> currency_code;
  if (check_text(issues, b.currency, InvoiceField::Currency)) {
    auto parsed = CurrencyCode::parse(*b.currency);
    if (parsed) {
      currency_code = std::move(*parsed);
    } else {
      add_issue(issues, ValidationKind::InvalidFormat, InvoiceField::Currency);
    }
  }
  check_text(issues, b.previous_invoice_hash, InvoiceField::PreviousInvoiceHash);
  // These fields have no text form, so the only possible issue is Missing.
  if (!b.invoice_counter) add_issue(issues, ValidationKind::Missing, InvoiceField::InvoiceCounter);
  if (!b.seller) add_issue(issues, ValidationKind::Missing, InvoiceField::Seller);
  check_text(issues, b.payment_means_code, InvoiceField::PaymentMeansCode);
  if (!b.vat_category) add_issue(issues, ValidationKind::Missing, InvoiceField::VatCategory);
  if (b.line_items.empty()) add_issue(issues, ValidationKind::Missing, InvoiceField::LineItems);
  for (std::size_t i = 0; i < b.line_items.size(); ++i) {
    // The first line whose arithmetic cannot be represented ends the build at once; later lines
    // are not checked.
    if (auto error = check_line(b.line_items[i], i, issues)) return Err(InvoiceError(*error));
  }
  if (!is_money(b.invoice_level_discount)) {
    add_issue(issues, ValidationKind::OutOfRange, InvoiceField::InvoiceLevelDiscount);
  }
  if (!is_money(b.invoice_level_charge)) {
    add_issue(issues, ValidationKind::OutOfRange, InvoiceField::InvoiceLevelCharge);
  }
  // Returning here guarantees the optionals that compute_totals and the data below dereference are
  // set.
  if (!issues.empty()) return Err(InvoiceError(ValidationError{std::move(issues)}));

  ZQ_ASSIGN_OR_RETURN(auto totals, compute_totals(b));

  // With no issues, both the timestamp and currency parses succeeded, so *timestamp and
  // *currency_code hold values. The line list passes through own_size on its way into the data.
  InvoiceData data{
      .id = std::move(*b.id),
      .uuid = std::move(*b.uuid),
      .issue_datetime = std::move(*timestamp),
      .currency = std::move(*currency_code),
      .previous_invoice_hash = std::move(*b.previous_invoice_hash),
      .invoice_counter = *b.invoice_counter,
      .seller = std::move(*b.seller),
      .buyer = std::move(b.buyer),
      .line_items = own_size(std::move(b.line_items)),
      .payment_means_code = std::move(*b.payment_means_code),
      .vat_category = *b.vat_category,
      .invoice_type = std::move(b.invoice_type),
      .flags = b.flags,
      .note = std::move(b.note),
      .allowance_reason = std::move(b.allowance_reason),
      .charge_reason = std::move(b.charge_reason),
      .invoice_level_charge = b.invoice_level_charge,
      .invoice_level_discount = b.invoice_level_discount,
      .adjustment_vat_rate = b.adjustment_vat_rate,
  };
  return FinalizedInvoice(std::move(data), std::move(totals));
}

}  // namespace zerqana::invoice
