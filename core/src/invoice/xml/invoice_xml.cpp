/*
 * Turns a finalized invoice into UBL text in one XmlWriter pass. from_invoice first builds every
 * line's tax total, so an amount overflow fails before any byte is written. write then emits the
 * root and its namespaces, the header, the references, the parties, the payment means, the
 * optional allowance and charge, two tax totals, the monetary totals and the lines, in that fixed
 * order. Each line's record is rebuilt as it is written. Given a SigningRecord, write also copies
 * the header values and marks two writer offsets. write_forms sizes the writer and picks the
 * forms; each public entry point returns the forms it asked for.
 */
#include "invoice/xml/invoice_xml.h"

#include <algorithm>
#include <utility>

#include "invoice/flags.h"
#include "text/unicode_text.h"
#include "invoice/xml/allowance_charge.h"
#include "invoice/xml/document_reference.h"
#include "invoice/xml/invoice_item.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/invoice_line_price.h"
#include "invoice/xml/legal_monetary_total.h"
#include "invoice/xml/nav.h"
#include "invoice/xml/party_xml.h"
#include "invoice/xml/payment_means.h"

namespace zerqana::xml {
namespace {

using invoice::InvoiceType;

constexpr std::string_view kProfileId = "reporting:1.0";
// Used when the invoice gives no reason. A charge falls back to the allowance reason before it
// takes its own default.
constexpr std::string_view kDefaultAllowanceReason = "discount";
constexpr std::string_view kDefaultChargeReason = "charge";

// The reason of a credit or debit note when it has something besides white space.
std::optional<std::string_view> instruction_note(const InvoiceType& type) {
  // A null reason and one of only white space both give no instruction note.
  const std::string* reason = type.reason();
  if (reason == nullptr || text::is_blank(*reason)) return std::nullopt;
  return *reason;
}

}  // namespace

void InvoiceTypeView::write(XmlWriter& out) const {
  out.start("cbc:InvoiceTypeCode");
  out.attribute("name", name);
  out.text(code);
  out.end("cbc:InvoiceTypeCode");
}

void NoteXml::write(XmlWriter& out) const {
  out.start("cbc:Note");
  out.attribute("languageID", note.language);
  out.text(note.text);
  out.end("cbc:Note");
}

// The quantity is written as its own decimal text, with the line's unit code as an attribute. The
// amount, tax total, item and price follow in UBL order.
void InvoiceLineXml::write(XmlWriter& out, std::string_view currency) const {
  out.start("cac:InvoiceLine");
  out.text_element("cbc:ID", id);
  out.start("cbc:InvoicedQuantity");
  out.attribute("unitCode", line.unit_code);
  out.text(line.quantity.to_string());
  out.end("cbc:InvoicedQuantity");
  CurrencyAmountSer{"cbc:LineExtensionAmount", currency, line.total_amount}.write(out);
  tax_total.write(out);
  InvoiceItemSer{line.description, line.vat_category, line.vat_rate}.write(out);
  InvoiceLinePriceSer{currency, line.unit_price}.write(out);
  out.end("cac:InvoiceLine");
}

// Each line's tax total is built and discarded: only a failure matters here. One overflowing line
// fails the whole invoice before write runs.
Result<InvoiceXml, InvoiceXmlError> InvoiceXml::from_invoice(const invoice::FinalizedInvoice& invoice) {
  const auto& data = invoice.data();
  const std::string_view currency = data.currency.as_str();
  for (const invoice::LineItem& line : data.line_items) {
    ZQ_TRY(InvoiceLineTaxTotalSer::from_line(line, currency));
  }
  return InvoiceXml(invoice);
}

// The rate is chosen in order: the explicit adjustment rate; else the rate of the first line whose
// category equals the document's; else a default-constructed Decimal.
Decimal InvoiceXml::adjustment_rate() const {
  const auto& data = invoice_.data();
  if (data.adjustment_vat_rate) return *data.adjustment_vat_rate;
  for (const auto& line : data.line_items) {
    if (line.vat_category == data.vat_category) return line.vat_rate;
  }
  return Decimal();
}

void InvoiceXml::write(XmlWriter& out, SigningRecord* signing) const {
  const auto& data = invoice_.data();
  const auto& totals = invoice_.totals();
  const std::string_view currency = data.currency.as_str();
  const InvoiceType& type = data.invoice_type;
  if (signing != nullptr) {
    // The values as the records below write them.
    signing->issue_date = data.issue_datetime.date_str();
    signing->issue_time = data.issue_datetime.time_str();
    signing->seller_name = data.seller.name();
    signing->seller_vat = data.seller.vat_id().as_str();
    signing->payable_amount = FixedPrecision{totals.payable_amount, kAmountDecimals}.to_string();
    signing->tax_amount = FixedPrecision{totals.tax_amount, kAmountDecimals}.to_string();
  }

  out.start(nav::kInvoiceRootName);
  out.attribute("xmlns", ns::kInvoice);
  out.attribute("xmlns:cac", ns::kCac);
  out.attribute("xmlns:cbc", ns::kCbc);
  out.attribute("xmlns:ext", ns::kExt);

  // Records in extensions_at the offset where the next element starts, cbc:ProfileID. It must come
  // immediately before that element.
  if (signing != nullptr) out.mark_next_start(signing->extensions_at);
  out.text_element("cbc:ProfileID", kProfileId);
  out.text_element("cbc:ID", data.id);
  out.text_element("cbc:UUID", data.uuid);
  out.text_element("cbc:IssueDate", data.issue_datetime.date_str());
  out.text_element("cbc:IssueTime", data.issue_datetime.time_str());
  InvoiceTypeView{invoice::transaction_code(type.sub_type(), data.flags), type.type_code()}.write(out);
  if (data.note) NoteXml{*data.note}.write(out);
  out.text_element("cbc:DocumentCurrencyCode", currency);
  out.text_element("cbc:TaxCurrencyCode", currency);
  if (const auto* original = type.original()) BillingReferenceXml{*original}.write(out);
  // The ICV reference carries the counter as decimal text: a counter of 42 is written as "42".
  const std::string counter = std::to_string(data.invoice_counter);
  AdditionalDocumentReferenceXml{AdditionalDocumentReferenceXml::Kind::Icv, counter}.write(out);
  AdditionalDocumentReferenceXml{AdditionalDocumentReferenceXml::Kind::Pih, data.previous_invoice_hash}.write(out);
  // Marks the start of AccountingSupplierParty, the first element after the two additional
  // document references.
  if (signing != nullptr) out.mark_next_start(signing->references_end);
  AccountingSupplierPartyXml{data.seller}.write(out);
  AccountingCustomerPartyXml{data.buyer}.write(out);
  PaymentMeansSer{data.payment_means_code, instruction_note(type)}.write(out);

  // An allowance is written when its total is positive, or when a reason is given even with a zero
  // total. A charge is written only when its total is positive.
  const Decimal zero;
  const bool has_allowance = totals.allowance_total > zero || data.allowance_reason.has_value();
  const bool has_charge = totals.charge_total > zero;
  if (has_allowance || has_charge) {
    // The allowance and the charge share one rate, and it is computed only when at least one of
    // them is written.
    const Decimal rate = adjustment_rate();
    if (has_allowance) {
      const std::string_view reason = data.allowance_reason ? std::string_view(*data.allowance_reason)
                                                            : kDefaultAllowanceReason;
      AllowanceChargeSer{false, reason, currency, totals.allowance_total, data.vat_category, rate}.write(out);
    }
    if (has_charge) {
      // The charge reason is chosen in order: its own reason, then the allowance reason, then
      // "charge".
      const std::string_view reason = data.charge_reason      ? std::string_view(*data.charge_reason)
                                      : data.allowance_reason ? std::string_view(*data.allowance_reason)
                                                              : kDefaultChargeReason;
      AllowanceChargeSer{true, reason, currency, totals.charge_total, data.vat_category, rate}.write(out);
    }
  }

  // Two TaxTotal elements follow: the first holds only the amount, the second adds the subtotal
  // for each rate.
  const std::vector<TaxSubtotalData> no_subtotals;
  TaxTotalSer{currency, totals.tax_amount, no_subtotals}.write(out);
  const auto subtotals = TaxSubtotalData::from_breakdowns(totals.vat_breakdowns, currency);
  TaxTotalSer{currency, totals.tax_amount, subtotals}.write(out);
  LegalMonetaryTotalSer{currency, totals}.write(out);
  // Line IDs are positions from 1, so the third line in the list gets ID 3.
  for (std::size_t i = 0; i < data.line_items.size(); ++i) {
    const invoice::LineItem& line = data.line_items[i];
    // from_invoice made this record once already: it cannot fail now.
    InvoiceLineXml{std::to_string(i + 1), line, InvoiceLineTaxTotalSer::from_line(line, currency).value()}.write(
        out, currency);
  }

  out.end(nav::kInvoiceRootName);
}

namespace {

// Bytes of an indented document beyond those of its lines, and of one line, rounded up:
// the buffers are sized once from these rather than grown by copying.
constexpr std::size_t kExpectedFixedBytes = 4096;
constexpr std::size_t kExpectedLineBytes = 1024;

// Checks the lines first, then hands the writer only the reused buffers of the forms asked for.
// Text skips the canonical buffer and Canonical skips the text buffer.
Result<WrittenXml, InvoiceXmlError> write_forms(const invoice::FinalizedInvoice& invoice,
                                                std::optional<XmlFormat> format, XmlForms forms,
                                                WrittenXml storage = {}, SigningRecord* signing = nullptr) {
  ZQ_ASSIGN_OR_RETURN(auto document, InvoiceXml::from_invoice(invoice));
  XmlWriter out(format, forms);
  if (forms != XmlForms::Text) out.use_canonical_storage(std::move(storage.canonical));
  if (forms != XmlForms::Canonical) out.use_text_storage(std::move(storage.text));
  const std::size_t lines = invoice.data().line_items.size();
  // Reserves 4096 bytes plus 1024 per line, capped one byte above kMaxDocumentBytes. For example,
  // 10 lines reserve 14336 bytes.
  out.reserve(std::min<std::size_t>(kExpectedFixedBytes + lines * kExpectedLineBytes, kMaxDocumentBytes + 1));
  document.write(out, signing);
  // The result holds the written forms, or the writer's failure.
  return std::move(out).finish_forms();
}

}  // namespace

Result<std::string, InvoiceXmlError> to_xml_with_format(const invoice::FinalizedInvoice& invoice,
                                                        std::optional<XmlFormat> format) {
  // Only the text form is written, and no signing record is filled.
  ZQ_ASSIGN_OR_RETURN(auto written, write_forms(invoice, format, XmlForms::Text));
  return std::move(written.text);
}

Result<std::string, InvoiceXmlError> to_xml(const invoice::FinalizedInvoice& invoice) {
  // A default XmlFormat indents the text; an absent one, passed to to_xml_with_format, writes no
  // white space.
  return to_xml_with_format(invoice, XmlFormat{});
}

Result<std::string, InvoiceXmlError> to_digest_input(const invoice::FinalizedInvoice& invoice,
                                                     std::string storage) {
  // The caller's string becomes the canonical buffer. The text buffer stays empty because only the
  // canonical form is written.
  ZQ_ASSIGN_OR_RETURN(auto written,
                      write_forms(invoice, XmlFormat{}, XmlForms::Canonical, WrittenXml{{}, std::move(storage)}));
  return std::move(written.canonical);
}

Result<WrittenInvoice, InvoiceXmlError> to_xml_and_digest_input(const invoice::FinalizedInvoice& invoice,
                                                                WrittenXml storage) {
  // Only this entry point fills a signing record, and its offsets are those of the text form.
  SigningRecord signing;
  ZQ_ASSIGN_OR_RETURN(auto written, write_forms(invoice, XmlFormat{}, XmlForms::Both, std::move(storage), &signing));
  return WrittenInvoice{std::move(written.text), std::move(written.canonical), std::move(signing)};
}

}  // namespace zerqana::xml
