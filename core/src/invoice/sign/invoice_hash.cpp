#include "invoice/sign/invoice_hash.h"

#include <cstddef>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/invoice_xml.h"
#include "thread_cache.h"

namespace zerqana::sign {

namespace {

// A digest-input buffer larger than this is given back after use rather than kept.
constexpr std::size_t kKeptDigestInputBytes = std::size_t{1} << 20;

}  // namespace

Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice) {
  // Each thread writes its digest inputs into one buffer that keeps its capacity, so that
  // hashing invoice after invoice does not allocate and free the same memory each time.
  struct Scratch;
  std::string& scratch = ThreadCache<std::string, Scratch>::get();
  auto input = xml::to_digest_input(invoice, std::move(scratch));
  if (!input) return Err(invoice::SigningError(invoice::SigningError::Signing{input.error().to_string()}));
  std::string hash = hash_base64_of_digest_input(*input);
  if (input->capacity() <= kKeptDigestInputBytes) scratch = std::move(*input);
  return hash;
}

std::string hash_base64_of_digest_input(std::string_view digest_input) {
  return crypto::base64_encode(crypto::sha256(digest_input));
}

}  // namespace zerqana::sign
