// The invoice hash of a finalized invoice: the value that chains each invoice to the
// previous one and that the signature covers.
//
// It is the standard padded base64 of the SHA-256 of the invoice digest input
// (canonicalize.h) of the invoice text written with two-space indentation (to_xml). The
// writer makes that digest input itself (to_digest_input), so the text is never loaded or
// canonicalised; the signer and the verifier, which canonicalise the loaded text, arrive
// at the same bytes, so the three values agree. Nothing is cached: every call writes and
// hashes again.
//
// Thread safety: a pure function of the invoice. Each thread keeps the buffer it writes
// digest inputs into (up to 1 MiB of capacity), emptied between calls.
#pragma once

#include <string>
#include <string_view>

#include "invoice/finalized_invoice.h"
#include "invoice/sign/signing_error.h"
#include "result.h"

namespace zerqana::sign {

// Always 44 characters. A writer failure is SigningError::Signing with the writer error's
// full text ("failed to serialize invoice to XML: ..."), the only failure there is: the
// writer's own output always has a digest input.
Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice);

// The invoice hash of a digest input already written (xml::to_xml_and_digest_input).
std::string hash_base64_of_digest_input(std::string_view digest_input);

}  // namespace zerqana::sign
