// The recomputed invoice hash of a document.
#include "invoice/integrity/digests.h"

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "invoice/xml/canonicalize.h"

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
  return digest_of(xml::canonicalize::prepare_invoice_digest_input(doc));
}

Result<crypto::Sha256Digest, std::string> invoice_sha256(const xml::Document& doc) {
  auto input = xml::canonicalize::prepare_invoice_digest_input(doc);
  if (!input) return Err(std::move(input).error());
  return crypto::sha256(*input);
}

}  // namespace zerqana::integrity
