// Edits of a signed sample for the integrity tests: exact text replacements, and the
// recomputations that keep an edit from tripping an earlier check (the SignedProperties
// digest after an edit inside the signed properties, the certificate digest after a
// certificate change, a QR payload rebuilt from its fields).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crypto/base64.h"
#include "crypto/sha256.h"
#include "crypto/x509.h"
#include "invoice/validation/integrity.h"
#include "invoice/validation/integrity_xml.h"
#include "support/xml_samples.h"

namespace zerqana::validation::integrity {
// Failure output shows the debug form.
inline void PrintTo(const CheckError& e, std::ostream* os) { *os << e.debug(); }
}  // namespace zerqana::validation::integrity

namespace zerqana::validation::integrity::testing_support {

inline std::string simplified_sample() {
  return xml::testing::read_file(xml::testing::samples_dir() / "Simplified/Invoice/Simplified_Invoice.xml");
}

// `text` with the one occurrence of `from` replaced.
inline std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
    ADD_FAILURE() << "expected exactly one occurrence of: " << from;
    return text;
  }
  return text.replace(at, from.size(), to);
}

// The text between `open` and the next `close`, from the first `open` after `after`.
inline std::string value_of(const std::string& text, std::string_view open, std::string_view close,
                            std::string_view after = "") {
  std::size_t from = after.empty() ? 0 : text.find(after);
  std::size_t start = text.find(open, from);
  if (from == std::string::npos || start == std::string::npos) {
    ADD_FAILURE() << "missing " << open;
    return {};
  }
  start += open.size();
  return text.substr(start, text.find(close, start) - start);
}

inline constexpr std::string_view kDigestOpen = "<ds:DigestValue>";
inline constexpr std::string_view kDigestClose = "</ds:DigestValue>";
inline constexpr std::string_view kPropertiesReference = "URI=\"#xadesSignedProperties\">";

inline std::string invoice_digest_value(const std::string& text) {
  return value_of(text, kDigestOpen, kDigestClose, "Id=\"invoiceSignedData\"");
}

inline std::string properties_digest_value(const std::string& text) {
  return value_of(text, kDigestOpen, kDigestClose, kPropertiesReference);
}

// base64 of the lower-case hex of a digest (the form of both hex-style digest values).
inline std::string hex_base64(const crypto::Sha256Digest& digest) {
  return crypto::base64_encode(crypto::to_hex(digest));
}

// The SignedProperties reference digest recomputed for the (edited) document.
inline std::string fix_properties_digest(std::string text) {
  auto preimage = integrity_xml::properties_preimage(text);
  if (!preimage) {
    ADD_FAILURE() << preimage.error();
    return text;
  }
  return replace_once(text, properties_digest_value(text), hex_base64(crypto::sha256(*preimage)));
}

inline std::string uppercase_properties_digest(std::string text) {
  const std::string value = properties_digest_value(text);
  auto hex = crypto::base64_decode(value);
  std::string upper(hex->begin(), hex->end());
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return replace_once(text, value, crypto::base64_encode(upper));
}

// The two ds:Reference elements of SignedInfo in the other order.
inline std::string swap_references(std::string text) {
  const std::size_t first = text.find("<ds:Reference ");
  const std::size_t second = text.find("<ds:Reference ", first + 1);
  const std::string end_tag = "</ds:Reference>";
  const std::size_t second_end = text.find(end_tag, second) + end_tag.size();
  const std::string a = text.substr(first, text.find(end_tag, first) + end_tag.size() - first);
  const std::string between = text.substr(first + a.size(), second - first - a.size());
  const std::string b = text.substr(second, second_end - second);
  return text.replace(first, second_end - first, b + between + a);
}

// The embedded certificate re-encoded with one unused bit declared in its signature BIT
// STRING (the low bit of the last octet cleared, as DER requires), and the certificate
// digest and SignedProperties digest kept in step. The key is unchanged, so the invoice
// signature still verifies.
inline std::string unaligned_certificate_signature(std::string text) {
  const std::string cert_text = value_of(text, "<ds:X509Certificate>", "</ds:X509Certificate>");
  auto der = crypto::base64_decode(cert_text);
  auto cert = crypto::Certificate::from_der(*der);
  const std::size_t sig_at = static_cast<std::size_t>(cert->signature_value().bytes.data() - cert->der().data());
  std::vector<std::uint8_t> edited = *der;
  edited[sig_at - 1] = 1;
  edited.back() &= 0xFE;
  const std::string new_cert = crypto::base64_encode(edited);
  const std::string old_digest = value_of(text, kDigestOpen, kDigestClose, "<xades:CertDigest>");
  text = replace_once(text, cert_text, new_cert);
  text = replace_once(text, old_digest, hex_base64(crypto::sha256(new_cert)));
  return fix_properties_digest(text);
}

// ---- QR payloads ------------------------------------------------------------------------

inline constexpr std::string_view kQrOpen = "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/plain\">";
inline constexpr std::string_view kQrClose = "</cbc:EmbeddedDocumentBinaryObject>";

inline std::string qr_text(const std::string& text) { return value_of(text, kQrOpen, kQrClose, "<cbc:ID>QR</cbc:ID>"); }

using Field = std::pair<std::uint8_t, std::string>;

// The fields of the document's QR payload (well-formed TLV assumed).
inline std::vector<Field> qr_fields(const std::string& text) {
  auto bytes = crypto::base64_decode(qr_text(text));
  std::vector<Field> fields;
  for (std::size_t at = 0; at + 2 <= bytes->size();) {
    const std::size_t length = (*bytes)[at + 1];
    fields.emplace_back((*bytes)[at], std::string(bytes->begin() + at + 2, bytes->begin() + at + 2 + length));
    at += 2 + length;
  }
  return fields;
}

inline std::string tlv(const std::vector<Field>& fields) {
  std::string out;
  for (const auto& [tag, value] : fields) {
    out.push_back(static_cast<char>(tag));
    out.push_back(static_cast<char>(value.size()));
    out += value;
  }
  return out;
}

// The document with its QR text replaced (the QR code is outside the invoice digest, so
// the signature still verifies).
inline std::string with_qr_text(const std::string& text, std::string_view qr) {
  return replace_once(text, std::string(kQrOpen) + qr_text(text), std::string(kQrOpen) + std::string(qr));
}

inline std::string with_qr_bytes(const std::string& text, std::string_view bytes) {
  return with_qr_text(text, crypto::base64_encode(bytes));
}

}  // namespace zerqana::validation::integrity::testing_support
