// The recomputed invoice hash of a document.
#include "invoice/integrity/digests.h"

#include <cstddef>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/canonicalize.h"
#include "kept_memory.h"

namespace zerqana::integrity {
namespace {

Result<std::string, std::string> digest_of(Result<std::string, std::string> input) {
  if (!input) return Err(std::move(input).error());
  return crypto::base64_encode(crypto::sha256(*input));
}

}  // namespace

Result<std::string, std::string> invoice_digest(std::string_view text) {
  return digest_of(xml::canonicalize::prepare_invoice_digest_input(text));
}

Result<std::string, std::string> invoice_digest(const xml::Document& doc) {
  auto digest = invoice_sha256(doc);
  if (!digest) return Err(std::move(digest).error());
  return crypto::base64_encode(*digest);
}

Result<crypto::Sha256Digest, std::string> invoice_sha256(const xml::Document& doc) {
  // Each thread writes the digest input into its kept canonical text, so that checking
  // document after document does not allocate and grow the same memory each time.
  using Kept = KeptSlot<std::string, kept::CanonicalText>;
  auto input = xml::canonicalize::prepare_invoice_digest_input(doc, Kept::take());
  if (!input) return Err(std::move(input).error());
  const crypto::Sha256Digest digest = crypto::sha256(*input);
  Kept::give(*input);
  return digest;
}

}  // namespace zerqana::integrity
