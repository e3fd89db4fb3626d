// The signing post-condition: every signed output is verified again, under the signing QR
// profile, and must carry exactly the values the signer placed.
#include "crypto/base64.h"
#include "invoice/integrity/integrity.h"
#include "invoice/xml/profile.h"

namespace zerqana::integrity {
namespace {

namespace ns = xml::ns;

constexpr std::string_view kPrefix = "signing postcondition: ";
constexpr std::string_view kDigestOrSignature = "final invoice digest or signature differs";
constexpr std::string_view kTimeOrQr = "final signing time or QR differs";

// `text`, its blanks aside, is the base64 encoding of `bytes`.
bool same_base64(std::string_view text, std::span<const std::uint8_t> bytes) {
  const std::string expected = crypto::base64_encode(bytes);
  std::size_t at = 0;
  for (char c : text) {
    if (is_base64_blank(c)) continue;
    if (at == expected.size() || expected[at] != c) return false;
    ++at;
  }
  return at == expected.size();
}

Result<void, CheckError> check(const Xml& xml, const IntendedSignature& intended,
                               std::span<const std::uint8_t> certificate_der, std::string_view qr_payload) {
  ZQ_ASSIGN_OR_RETURN(const Verified verified, signature(xml));
  if (verified.invoice_hash != intended.invoice_hash) return Err(bad(code::kPostcondition, kDigestOrSignature));

  // The intended signature is the signer's own text: strict base64, nothing removed.
  auto intended_signature = crypto::base64_decode(intended.signature);
  if (!intended_signature) return Err(bad(code::kPostcondition, "invalid intended signature"));
  if (*intended_signature != verified.signature) return Err(bad(code::kPostcondition, kDigestOrSignature));

  const Nodes anchored = xml.signature();
  ZQ_ASSIGN_OR_RETURN(const std::string certificate_text,
                      Xml::text(anchored.children(ns::kDs, "KeyInfo")
                                    .children(ns::kDs, "X509Data")
                                    .children(ns::kDs, "X509Certificate")));
  // The signature check has read this very text as a certificate within the limit, and base64
  // is read strictly (one text per byte string), so comparing the text with the encoding of
  // what the signer wrote is as strong as decoding it.
  if (!same_base64(certificate_text, certificate_der)) return Err(bad(code::kPostcondition, "final certificate differs"));

  ZQ_ASSIGN_OR_RETURN(const std::string signing_time,
                      Xml::text(anchored.children(ns::kDs, "Object")
                                    .children(ns::kXades, "QualifyingProperties")
                                    .children(ns::kXades, "SignedProperties")
                                    .children(ns::kXades, "SignedSignatureProperties")
                                    .children(ns::kXades, "SigningTime")));
  if (signing_time != intended.signing_time) return Err(bad(code::kPostcondition, kTimeOrQr));

  ZQ_ASSIGN_OR_RETURN(const std::string qr_text, Xml::text(xml.document_reference(xml::profile::kQrId)));
  if (qr_text != qr_payload) return Err(bad(code::kPostcondition, kTimeOrQr));

  return qr_for_profile(xml, verified, QrProfile::Signing);
}

}  // namespace

Result<void, std::string> signing_postcondition(std::string_view signed_text, const IntendedSignature& intended,
                                                std::span<const std::uint8_t> certificate_der,
                                                std::string_view qr_payload) {
  ZQ_ASSIGN_OR_RETURN(const Xml xml, Xml::parse(signed_text));
  return signing_postcondition(xml.document(), intended, certificate_der, qr_payload);
}

Result<void, std::string> signing_postcondition(const xml::Document& signed_doc, const IntendedSignature& intended,
                                                std::span<const std::uint8_t> certificate_der,
                                                std::string_view qr_payload) {
  auto outcome = check(Xml::borrow(signed_doc), intended, certificate_der, qr_payload);
  if (!outcome) return Err(std::string(kPrefix) + outcome.error().debug());
  return {};
}

}  // namespace zerqana::integrity
