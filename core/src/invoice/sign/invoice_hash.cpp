#include "invoice/sign/invoice_hash.h"

#include <cstddef>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/invoice_xml.h"
#include "kept_memory.h"

namespace zerqana::sign {

Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice) {
  // Each thread writes its digest inputs into its kept canonical text, so that hashing
  // invoice after invoice does not allocate and free the same memory each time.
  using Kept = KeptSlot<std::string, kept::CanonicalText>;
  auto input = xml::to_digest_input(invoice, Kept::take());
  if (!input) return Err(invoice::SigningError(invoice::SigningError::Signing{input.error().to_string()}));
  std::string hash = hash_base64_of_digest_input(*input);
  Kept::give(*input);
  return hash;
}

std::string hash_base64_of_digest_input(std::string_view digest_input) {
  return crypto::base64_encode(crypto::sha256(digest_input));
}

}  // namespace zerqana::sign
