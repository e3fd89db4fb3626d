// The invoice hash of a finalized invoice: the value that chains each invoice to the
// previous one and that the signature covers.
//
// It is the standard padded base64 of the SHA-256 of the invoice digest input
// (canonicalize.h) of the invoice text written with two-space indentation (to_xml). The
// signer and the verifier hash the same digest input, so the three values agree. Nothing
// is cached: every call writes and hashes again.
//
// Thread safety: a pure function of the invoice.
#pragma once

#include <string>

#include "invoice/finalized_invoice.h"
#include "invoice/sign/signing_error.h"
#include "result.h"

namespace zerqana::sign {

// Always 44 characters. A writer failure is SigningError::Signing with the writer error's
// full text ("failed to serialize invoice to XML: ..."); a digest-input failure is
// SigningError::Xml with a diagnostic holding only its message.
Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice);

}  // namespace zerqana::sign
