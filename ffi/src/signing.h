// The objects behind the signing handles of zerqana/signing.h.
//
// A signer owns one InvoiceSigner and never changes. A signed invoice is optional because
// into_xml uses it up (the handle stays valid; its methods then answer "invoice has been
// consumed"). The API client's C functions read `invoice` directly and give their own
// answer for a used-up object.
//
// Thread safety: plain objects; one handle must not be used by two threads at once, except
// that a signer may sign on several threads, since signing only reads it.
#pragma once

#include <optional>

#include "invoice/sign/invoice_signer.h"
#include "invoice/sign/signed_invoice.h"
#include "zerqana/signing.h"

struct zerqana_Signer {
  zerqana::sign::InvoiceSigner signer;
};
struct zerqana_SignedInvoice {
  std::optional<zerqana::sign::SignedInvoice> invoice;  // empty once into_xml used it up
};

namespace zerqana::ffi {

using Signer = ::zerqana_Signer;
using SignedInvoice = ::zerqana_SignedInvoice;

}  // namespace zerqana::ffi
