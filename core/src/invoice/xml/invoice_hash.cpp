/*
 * Computes the invoice hash as Base64 text. It writes the invoice's XML with to_xml, turns that
 * text into digest input with prepare_invoice_digest_input, and takes SHA-256 of the result.
 */
#include "invoice/xml/invoice_hash.h"

#include <utility>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/canonicalize.h"
#include "invoice/xml/invoice_xml.h"

namespace zerqana::xml {

Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice) {
  using invoice::SigningError;
  auto text = to_xml(invoice);
  // A writing failure becomes a Signing error, while a failure to prepare the digest input becomes
  // an Xml error.
  if (!text) return Err(SigningError(SigningError::Signing{text.error().to_string()}));
  auto digest_input = canonicalize::prepare_invoice_digest_input(*text);
  if (!digest_input) {
    return Err(SigningError(SigningError::Xml{Diagnostic{std::move(digest_input).error()}}));
  }
  const crypto::Sha256Digest digest = crypto::sha256(std::string_view(*digest_input));
  return crypto::base64_encode(std::span<const std::uint8_t>(digest));
}

}  // namespace zerqana::xml
