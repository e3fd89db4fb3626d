// The writing methods of the C class FinalizedInvoice: its XML text and its invoice
// hash. Argument checks and conversion only; the XML layer does the work.
#include <string>

#include "common.h"
#include "invoice.h"
#include "invoice/sign/invoice_hash.h"
#include "invoice/xml/invoice_xml.h"
#include "zerqana/finalized_invoice.h"

using namespace zerqana::ffi;  // NOLINT: the exported functions sit at global scope

extern "C" {

zerqana_Result zerqana_FinalizedInvoice_xml(const zerqana_FinalizedInvoice* invoice,
                                            zerqana_WriteBuffer* buffer) noexcept {
  return common::frame_write(buffer, [&](zerqana_WriteBuffer& out) -> common::Status {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const auto* held_invoice, held(invoice));
    auto text = zerqana::xml::to_xml(*held_invoice);
    if (!text) return zerqana::Err(common::core_error(std::move(text).error()));
    return common::write(*text, out);
  });
}

zerqana_Result zerqana_FinalizedInvoice_hash_base64(const zerqana_FinalizedInvoice* invoice,
                                                    zerqana_WriteBuffer* buffer) noexcept {
  return common::frame_write(buffer, [&](zerqana_WriteBuffer& out) -> common::Status {
    ZQ_TRY(common::require(invoice));
    ZQ_ASSIGN_OR_RETURN(const auto* held_invoice, held(invoice));
    auto hash = zerqana::sign::hash_base64(*held_invoice);
    if (!hash) return zerqana::Err(common::core_error(std::move(hash).error()));
    return common::write(*hash, out);
  });
}

}  // extern "C"
