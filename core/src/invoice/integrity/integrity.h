// Integrity checks of a signed invoice document: the access layer they share, the
// signature verification, the QR verification and the signing post-condition.
//
// Every check reads the document through `integrity::Xml` (one document loaded under the
// standard limits, or a tree loaded so already that it borrows, reached by fixed namespace
// paths that yield element lists in document order) and reports through `CheckError`: a
// `Violation` is a failed check with a finding code and message and becomes one error
// finding of its stage (`record`, findings.h); a `Backend` failure means the check could
// not be computed at all and ends a validation run.
//
// The module stands on the XML layer, the crypto primitives and the QR code only, so that
// signing (its post-condition) and validation (every stage) share it without signing
// pulling in the schema validator.
//
//   signature       the pinned XAdES profile: one anchored ds:Signature, C14N 1.1 and
//                   ECDSA-SHA256, the invoice reference with its three exclusion
//                   transforms, the SignedProperties reference, both digests recomputed
//                   from the text, one secp256k1 certificate named by the signed
//                   properties, and the ECDSA signature over the SHA-256 of the raw
//                   invoice-hash bytes (a high s verifies too). Gives `Verified`.
//   qr_for_profile  the QR reference's base64 TLV: exactly tags 1 to 9, each compared with
//                   the document or the verified signature. Runs only after `signature`.
//   signing_postcondition
//                   both checks on a freshly signed text, plus the values the signer meant
//                   to place; failure is a text for the signer's error.
//
// Each check stops at its first failure, so a call gives at most one finding. Every base64
// value is bounded by a profile limit (`kLimit...`) before it is decoded.
//
// Thread safety: no shared state; a loaded document may be read by several checks in turn
// (or by several threads at once, as it never changes). Each thread keeps what it read of
// the last signing certificate it met (a few kilobytes), so that a run over one signer's
// documents reads the certificate once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error/variant_error.h"
#include "invoice/integrity/findings.h"
#include "invoice/xml/document.h"
#include "invoice/xml/nav.h"
#include "result.h"

namespace zerqana::integrity {

// Profile limits in decoded bytes; an encoded value longer than twice its limit is
// refused before any other work.
inline constexpr std::size_t kLimitInvoiceDigest = 32;
inline constexpr std::size_t kLimitSignedPropertiesDigest = 64;
inline constexpr std::size_t kLimitCertificateDigest = 64;
inline constexpr std::size_t kLimitCertificate = 16'384;
inline constexpr std::size_t kLimitSignatureValue = 80;
inline constexpr std::size_t kLimitQrPayload = 4'096;

// Finding codes.
namespace code {
inline constexpr std::string_view kStructure = "INTEGRITY_STRUCTURE";
inline constexpr std::string_view kSignatureStructure = "SIGNATURE_STRUCTURE";
inline constexpr std::string_view kDuplicateId = "SIGNATURE_DUPLICATE_ID";
inline constexpr std::string_view kAlgorithm = "SIGNATURE_ALGORITHM";
inline constexpr std::string_view kReferences = "SIGNATURE_REFERENCES";
inline constexpr std::string_view kTransforms = "SIGNATURE_TRANSFORMS";
inline constexpr std::string_view kDigest = "SIGNATURE_DIGEST";
inline constexpr std::string_view kSignedPropertiesDigest = "SIGNED_PROPERTIES_DIGEST";
inline constexpr std::string_view kCertificate = "SIGNATURE_CERTIFICATE";
inline constexpr std::string_view kValue = "SIGNATURE_VALUE";
inline constexpr std::string_view kCertificateDigest = "SIGNATURE_CERTIFICATE_DIGEST";
inline constexpr std::string_view kCertificateIssuer = "SIGNATURE_CERTIFICATE_ISSUER";
inline constexpr std::string_view kCertificateSerial = "SIGNATURE_CERTIFICATE_SERIAL";
inline constexpr std::string_view kQrBase64 = "QR_BASE64";
inline constexpr std::string_view kQrTlv = "QR_TLV";
inline constexpr std::string_view kQrValue = "QR_VALUE";
inline constexpr std::string_view kQrTimestamp = "QR_TIMESTAMP";
inline constexpr std::string_view kQrVat = "QR_VAT";
inline constexpr std::string_view kPostcondition = "SIGNING_POSTCONDITION";
}  // namespace code

// The records of a check's outcome error.
struct CheckErrorRecords {
  // A failed check: a finding code (static text) and its message.
  struct Violation {
    std::string_view code;
    std::string message;
    friend bool operator==(const Violation&, const Violation&) = default;
  };
  // The check itself could not be evaluated.
  struct Backend {
    std::string message;
    friend bool operator==(const Backend&, const Backend&) = default;
  };
  using Value = std::variant<Violation, Backend>;
};

// The outcome error of every integrity check.
class CheckError : public VariantError<CheckErrorRecords> {
 public:
  using VariantError::VariantError;

  bool is_violation() const noexcept { return get_if<Violation>() != nullptr; }
  const Violation* violation() const noexcept { return get_if<Violation>(); }
  const Backend* backend() const noexcept { return get_if<Backend>(); }

  // Violation("CODE", "message") or Backend("message"), fields quoted with backslash
  // escapes; the signing post-condition quotes this form in its failure text.
  std::string debug() const;
};

using Nodes = xml::nav::Nodes;
using Element = xml::nav::Element;

// A Violation with that code and an owned copy of the message.
CheckError bad(std::string_view code, std::string_view message);

// The text of an element: a view of the tree when it is one text node (the usual case),
// else its own joined copy. Valid while the tree lives; moves keep it valid.
class Text {
 public:
  Text() = default;
  static Text of(const Element& element) {
    Text t;
    const std::string_view found = xml::nav::content_view(element, t.joined_);
    t.owned_ = found.data() == t.joined_.data();
    if (!t.owned_) t.borrowed_ = found;
    return t;
  }
  std::string_view view() const noexcept { return owned_ ? std::string_view(joined_) : borrowed_; }

 private:
  std::string_view borrowed_;
  std::string joined_;
  bool owned_ = false;
};

// One loaded invoice document, owned or borrowed. The text it was loaded from (and a
// borrowed tree) must outlive it.
class Xml {
 public:
  // Loads under the standard limits; the error is the loader's display text.
  static Result<Xml, std::string> parse(std::string_view text);
  // Reads a tree that the caller loaded under the standard limits and keeps alive, so a
  // run that loads a text once can hand the same tree to every check.
  static Xml borrow(const xml::Document& doc) noexcept { return Xml(&doc, nullptr); }
  // Takes over a tree the caller loaded under the standard limits (the text must outlive it).
  static Xml adopt(xml::Document doc) {
    auto owned = std::make_unique<const xml::Document>(std::move(doc));
    const xml::Document* tree = owned.get();
    return Xml(tree, std::move(owned));
  }

  const xml::Document& document() const noexcept { return *doc_; }

  // The document element when it is the UBL 2.1 Invoice; else empty.
  Nodes root() const;
  // The ds:Signature elements at the UBL signature-extension path.
  Nodes signature() const;
  // The cbc:EmbeddedDocumentBinaryObject elements of the additional document references
  // that hold, at any depth, a cbc:ID whose text is exactly `identifier`.
  Nodes document_reference(std::string_view identifier) const;
  // The same, from the document's cac:AdditionalDocumentReference elements.
  static Nodes document_reference(Nodes references, std::string_view identifier);
  // Every ds element of the whole document with that local name, in document order.
  Nodes all(std::string_view local_name) const;

  // The only element of a list.
  static Result<Element, CheckError> one(const Nodes& list);
  // The untrimmed text of the only element, which must have no element children.
  static Result<std::string, CheckError> text(const Nodes& list);
  // The same without a copy of the tree's text.
  static Result<Text, CheckError> text_view(const Nodes& list);
  // The first attribute (document order) of the only element with that local name.
  static Result<std::string, CheckError> attribute(const Nodes& list, std::string_view name);
  static Result<std::string_view, CheckError> attribute_view(const Nodes& list, std::string_view name);
  static Result<void, CheckError> expect(const Nodes& list, std::string_view expected);
  static Result<void, CheckError> expect_attribute(const Nodes& list, std::string_view name,
                                                   std::string_view expected);
  // The only element names `uri` in its Algorithm attribute and has no element children.
  static Result<void, CheckError> algorithm(const Nodes& list, std::string_view uri);

 private:
  Xml(const xml::Document* doc, std::unique_ptr<const xml::Document> owned) noexcept
      : doc_(doc), owned_(std::move(owned)) {}
  const xml::Document* doc_;
  // The tree `parse` loaded; on the heap so that `doc_` stays valid when the Xml moves.
  std::unique_ptr<const xml::Document> owned_;
};

// The blanks a base64 value may carry anywhere.
inline bool is_base64_blank(char c) noexcept { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// The text without its blanks: `text` itself when it has none, else a view of `scratch`.
std::string_view without_base64_blanks(std::string_view text, std::string& scratch);

// A base64 value (TAB, LF, CR and SPACE removed anywhere) of at most `limit` decoded
// bytes; every failure carries `finding_code`.
Result<std::vector<std::uint8_t>, CheckError> decode(std::string_view text, std::size_t limit,
                                                     std::string_view finding_code);

// What an evaluation failure of a stage reports: the stage and the message.
struct StageFailure {
  ZatcaStage stage;
  std::string message;
};

// Files one check outcome into its stage report (which must be in `stages`): the stage
// becomes completed; a violation adds one error finding of the stage's layer; a backend
// failure adds nothing and is handed back for the caller to end the run.
std::optional<StageFailure> record(std::vector<ZatcaStageReport>& stages, ZatcaStage stage,
                                   const CheckError* outcome);
template <class T>
std::optional<StageFailure> record(std::vector<ZatcaStageReport>& stages, ZatcaStage stage,
                                   const Result<T, CheckError>& outcome) {
  return record(stages, stage, outcome ? nullptr : &outcome.error());
}

// The facts of a verified signature that the QR code must repeat.
struct Verified {
  std::string invoice_hash;                         // recomputed, base64 (44 characters)
  std::vector<std::uint8_t> signature;              // DER as found, before normalisation
  std::vector<std::uint8_t> public_key;             // DER SubjectPublicKeyInfo
  std::vector<std::uint8_t> certificate_signature;  // the certificate's signature octets
  friend bool operator==(const Verified&, const Verified&) = default;
};

// Verifies the enveloped signature of `doc` (both digests are recomputed from its tree).
Result<Verified, CheckError> signature(const Xml& doc);

enum class QrProfile : std::uint8_t {
  // Validation: tag 4 against cbc:PayableAmount; document values as they stand.
  Validation = 0,
  // Signing: tag 4 against cbc:PayableAmount too; the VAT number, the total, the issue
  // date and time trimmed of Unicode white space, as the signer read them.
  Signing = 1,
};

// Verifies the QR code of `doc` against the document and a verified signature.
Result<void, CheckError> qr_for_profile(const Xml& doc, const Verified& verified, QrProfile profile);

// The values the signer meant to place in the document (fields of its SignedProperties
// record): the invoice hash, the base64 signature value and the signing time.
struct IntendedSignature {
  std::string_view invoice_hash;
  std::string_view signature;
  std::string_view signing_time;
};

// Re-verifies a signed output. The failure text is the loader's error text when the text
// cannot be loaded, else "signing postcondition: " and the CheckError's debug form.
Result<void, std::string> signing_postcondition(std::string_view signed_text, const IntendedSignature& intended,
                                                std::span<const std::uint8_t> certificate_der,
                                                std::string_view qr_payload);
// The same over a tree the caller loaded from the signed text under the standard limits
// (the text must still be alive); the failure text is then always the second form.
Result<void, std::string> signing_postcondition(const xml::Document& signed_doc, const IntendedSignature& intended,
                                                std::span<const std::uint8_t> certificate_der,
                                                std::string_view qr_payload);

}  // namespace zerqana::integrity
