#include "invoice/sign/invoice_hash.h"

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/invoice_xml.h"

namespace zerqana::sign {

Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice) {
  auto input = xml::to_digest_input(invoice);
  if (!input) return Err(invoice::SigningError(invoice::SigningError::Signing{input.error().to_string()}));
  return hash_base64_of_digest_input(*input);
}

std::string hash_base64_of_digest_input(std::string_view digest_input) {
  return crypto::base64_encode(crypto::sha256(digest_input));
}

}  // namespace zerqana::sign
