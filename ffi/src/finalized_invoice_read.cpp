// The reading methods of the C class FinalizedInvoice: the constructors from XML text and
// from a file, and the copies of its data and totals. Argument checks and conversion
// only; the reader in the core does the work.
#include <memory>
#include <string_view>
#include <utility>

#include "common.h"
#include "invoice.h"
#include "invoice/xml/parse/finalized_reader.h"
#include "zerqana/finalized_invoice.h"

namespace zerqana::ffi {
namespace {

using common::Checked;

// A reader's answer as the object handed to the caller, or the converted error.
Checked<std::unique_ptr<FinalizedInvoice>> hand_out(
    zerqana::Result<invoice::FinalizedInvoice, xml::ParseError> read) {
  if (!read) return zerqana::Err(common::core_error(std::move(read).error()));
  return std::make_unique<FinalizedInvoice>(FinalizedInvoice{std::move(*read)});
}

}  // namespace
}  // namespace zerqana::ffi

using namespace zerqana::ffi;  // NOLINT: the exports below are global C functions

extern "C" {

zerqana_FinalizedInvoiceResult zerqana_FinalizedInvoice_from_xml(const char* ptr, size_t len) noexcept {
  return common::frame<zerqana_FinalizedInvoiceResult>(
      [&]() -> common::Checked<std::unique_ptr<FinalizedInvoice>> {
        ZQ_ASSIGN_OR_RETURN(std::string_view text, common::text_view(ptr, len));
        return hand_out(zerqana::xml::parse::parse_finalized_invoice_xml(text));
      });
}

zerqana_FinalizedInvoiceResult zerqana_FinalizedInvoice_from_file(const char* path_ptr, size_t path_len) noexcept {
  return common::frame<zerqana_FinalizedInvoiceResult>(
      [&]() -> common::Checked<std::unique_ptr<FinalizedInvoice>> {
        ZQ_ASSIGN_OR_RETURN(std::string_view path, common::text_view(path_ptr, path_len));
        return hand_out(zerqana::xml::parse::parse_finalized_invoice_file(path));
      });
}

zerqana_InvoiceDataResult zerqana_FinalizedInvoice_data(const zerqana_FinalizedInvoice* invoice) noexcept {
  return common::frame<zerqana_InvoiceDataResult>([&]() -> common::Checked<std::unique_ptr<InvoiceData>> {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const auto* held_invoice, held(invoice));
    return std::make_unique<InvoiceData>(InvoiceData{held_invoice->data().clone()});
  });
}

zerqana_InvoiceTotalsResult zerqana_FinalizedInvoice_totals(const zerqana_FinalizedInvoice* invoice) noexcept {
  return common::frame<zerqana_InvoiceTotalsResult>([&]() -> common::Checked<std::unique_ptr<InvoiceTotals>> {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const auto* held_invoice, held(invoice));
    return std::make_unique<InvoiceTotals>(InvoiceTotals{held_invoice->totals()});
  });
}

}  // extern "C"
