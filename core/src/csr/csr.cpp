/*
 * Builds, signs, encodes and reads back certificate signing requests. build_csr escapes the
 * settings into RFC 4514 text, parses the subject and the SAN directory name, and assembles one
 * extensionRequest attribute holding the template-name and SAN extensions. It then fills the Csr
 * fields and signs the SHA-256 digest of info_der with the secp256k1 key. info_der and to_der
 * re-encode from the stored fields on every call, so the DER, PEM and base64 forms all come from
 * the same fields, and SET OF contents are sorted as they are written. from_der fills the same
 * fields from DER, rejects duplicate set elements, and leaves attributes in the order info_der
 * will write them.
 */
#include "csr/csr.h"

#include <algorithm>
#include <array>
#include <utility>

#include "crypto/base64.h"
#include "crypto/der.h"
#include "crypto/ecdsa_signature.h"
#include "crypto/oids.h"
#include "crypto/pem.h"
#include "crypto/sha256.h"

namespace zerqana::csr {
namespace {

namespace der = crypto::der;
using ByteVec = std::vector<std::uint8_t>;

// Contexts for DerEncoding errors: writing DER, reading DER, and writing PEM.
constexpr std::string_view kDerContext = "certificate request";
constexpr std::string_view kDerReadContext = "certificate request (DER)";
constexpr std::string_view kPemContext = "certificate request (PEM)";

using crypto::AttributeTypeAndValue;
using crypto::OwnedName;

// The table's OIDs (crypto/oids.h) as the byte vectors the request records hold.
template <std::size_t N>
ByteVec bytes_of(const std::array<std::uint8_t, N>& oid) {
  return ByteVec(oid.begin(), oid.end());
}
// Kept for the process (never destroyed), so that a host's exit handler may still make a
// request after static destruction has begun.
const ByteVec& kOidEcPublicKey = *new const ByteVec(bytes_of(crypto::oid::kEcPublicKey));
const ByteVec& kOidSecp256k1 = *new const ByteVec(bytes_of(crypto::oid::kSecp256k1));
const ByteVec& kOidEcdsaSha256 = *new const ByteVec(bytes_of(crypto::oid::kEcdsaWithSha256));
const ByteVec& kOidExtensionRequest = *new const ByteVec(bytes_of(crypto::oid::kExtensionRequest));
const ByteVec& kOidTemplateName = *new const ByteVec(bytes_of(crypto::oid::kTemplateName));
const ByteVec& kOidSubjectAltName = *new const ByteVec(bytes_of(crypto::oid::kSubjectAltName));

// The GeneralName directoryName choice; it wraps the whole Name TLV.
constexpr std::uint8_t kDirectoryNameTag = 0xA4;  // [4] EXPLICIT Name
// info_der swaps this byte in for the SET tag (0x31) of the attribute set, which leaves the length
// and content unchanged; from_der enters the attributes under this tag.
constexpr std::uint8_t kAttributesTag = 0xA0;     // [0] IMPLICIT SET OF Attribute

ByteVec tlv(std::uint8_t tag, const ByteVec& content) { return der::tlv(tag, content); }

// Joins the parts in the order given; an empty list gives an empty vector.
ByteVec concat(std::initializer_list<ByteVec> parts) {
  ByteVec out;
  for (const ByteVec& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Elements of a SET OF in DER order: encodings compared as octet strings, the shorter padded
// with zero octets.
bool der_set_less(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Worked example: a = 30 03 and b = 30, so b is padded to 30 00. At index 1, 03 > 00, so b sorts
  // first. Encodings that differ only by trailing zero octets, such as 01 and 01 00, compare equal
  // both ways, and the sort treats them as equivalent.
  std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y;
  }
  return false;
}

ByteVec set_of(std::vector<ByteVec> elements) {
  // std::sort leaves the order of equivalent elements unspecified, and duplicates are kept. The
  // sorted encodings are concatenated under a SET tag.
  std::sort(elements.begin(), elements.end(), der_set_less);
  ByteVec content;
  for (const ByteVec& e : elements) content.insert(content.end(), e.begin(), e.end());
  return tlv(der::tag::kSet, content);
}

// The RDN order is kept. Within each RDN, the AttributeTypeAndValue SEQUENCEs are sorted into DER
// order. An empty name encodes as 30 00, and an empty RDN as 31 00.
ByteVec encode_name(const OwnedName& name) {
  ByteVec content;
  for (const std::vector<AttributeTypeAndValue>& rdn : name) {
    std::vector<ByteVec> pairs;
    for (const AttributeTypeAndValue& atv : rdn)
      pairs.push_back(tlv(der::tag::kSequence, concat({tlv(der::tag::kOid, atv.oid), tlv(atv.value_tag, atv.value)})));
    ByteVec set = set_of(std::move(pairs));
    content.insert(content.end(), set.begin(), set.end());
  }
  return tlv(der::tag::kSequence, content);
}

// parameters hold complete DER and are appended verbatim after the OID TLV. When they are absent,
// the SEQUENCE holds only the OID, as for ECDSA with SHA-256.
ByteVec encode_algorithm(const AlgorithmIdentifier& alg) {
  ByteVec content = tlv(der::tag::kOid, alg.oid);
  if (alg.parameters) content.insert(content.end(), alg.parameters->begin(), alg.parameters->end());
  return tlv(der::tag::kSequence, content);
}

// The first content octet is the unused-bit count. For example, unused 0 with a 65-byte
// uncompressed point gives 66 content octets.
ByteVec encode_bit_string(std::uint8_t unused, const ByteVec& bits) {
  ByteVec content{unused};
  content.insert(content.end(), bits.begin(), bits.end());
  return tlv(der::tag::kBitString, content);
}

// Only the message of the Diagnostic is filled in.
CsrError der_error(std::string_view context, std::string message) {
  Diagnostic d;
  d.message = std::move(message);
  return CsrError(CsrError::DerEncoding{std::string(context), std::move(d)});
}

// ---- Reading ---------------------------------------------------------------------------------

using ReadResult = Result<void, der::DerError>;

// offset is the absolute position of the offending element or field.
der::DerError invalid_at(std::size_t offset) { return der::DerError{der::DerError::Kind::InvalidValue, offset}; }

// Reads the elements of a SET OF and calls `each` with every element's TLV in DER order. Two
// identical elements are an error. Sorting first keeps a large set at n log n: complete
// encodings that differ are never equal under the zero-padded comparison, so neighbours
// are the only candidates for duplicates.
template <class Each>
ReadResult read_set_of(der::Reader& set, Each each) {
  // Every element is read before `each` is called, so a duplicate or a malformed element is
  // reported before any callback runs.
  std::vector<der::Tlv> elements;
  while (!set.at_end()) {
    auto element = set.read_any();
    if (!element) return Err(element.error());
    elements.push_back(*element);
  }
  std::stable_sort(elements.begin(), elements.end(),
                   [](const der::Tlv& a, const der::Tlv& b) { return der_set_less(a.raw, b.raw); });
  for (std::size_t i = 1; i < elements.size(); ++i) {
    const der::Bytes a = elements[i - 1].raw, b = elements[i].raw;
    if (std::equal(a.begin(), a.end(), b.begin(), b.end())) {
      // The later of the two offsets is reported, so the error points at the second copy in the
      // input.
      return Err(invalid_at(std::max(elements[i - 1].offset, elements[i].offset)));
    }
  }
  for (const der::Tlv& element : elements) {
    if (auto r = each(element); !r) return Err(r.error());
  }
  return {};
}

// Same shape as the reader in the X.509 code, but the parameters TLV is kept whole, so
// encode_algorithm writes it back byte for byte.
Result<AlgorithmIdentifier, der::DerError> read_algorithm(der::Reader& r) {
  auto seq = r.enter(der::tag::kSequence);
  if (!seq) return Err(seq.error());
  auto oid = seq->read_oid();
  if (!oid) return Err(oid.error());
  AlgorithmIdentifier alg;
  alg.oid.assign(oid->begin(), oid->end());
  if (!seq->at_end()) {
    auto params = seq->read_any();
    if (!params) return Err(params.error());
    alg.parameters = ByteVec(params->raw.begin(), params->raw.end());
  }
  if (auto f = seq->finish(); !f) return Err(f.error());
  return alg;
}

// An empty SEQUENCE gives an empty name. Each RDN's pairs are stored in DER-sorted order, whatever
// their order in the input.
Result<OwnedName, der::DerError> read_name(der::Reader& r) {
  auto seq = r.enter(der::tag::kSequence);
  if (!seq) return Err(seq.error());
  OwnedName name;
  while (!seq->at_end()) {
    auto set = seq->enter(der::tag::kSet);
    if (!set) return Err(set.error());
    std::vector<AttributeTypeAndValue> rdn;
    auto read = read_set_of(*set, [&](const der::Tlv& element) -> ReadResult {
      // Each pair must be a SEQUENCE holding an OID and exactly one value of any tag. finish
      // rejects anything extra.
      if (element.tag != der::tag::kSequence)
        return Err(der::DerError{der::DerError::Kind::UnexpectedTag, element.offset, der::tag::kSequence, element.tag});
      // Base offset = element offset + header length (raw size minus content size), so error
      // offsets stay absolute in the request.
      der::Reader pair(element.content, element.offset + (element.raw.size() - element.content.size()));
      auto oid = pair.read_oid();
      if (!oid) return Err(oid.error());
      auto value = pair.read_any();
      if (!value) return Err(value.error());
      if (auto f = pair.finish(); !f) return Err(f.error());
      // Only the value's identifier and content octets are kept; encode_name rebuilds the TLV from
      // them.
      rdn.push_back({ByteVec(oid->begin(), oid->end()), value->identifier, ByteVec(value->content.begin(), value->content.end())});
      return {};
    });
    if (!read) return Err(read.error());
    // The RDN is pushed even when empty.
    name.push_back(std::move(rdn));
  }
  return name;
}

}  // namespace

// ---- Building --------------------------------------------------------------------------------

Result<Csr, CsrError> build_csr(const CsrProperties& p, const SigningKey& key, config::Environment environment) {
  // Every byte of each field is escaped, so commas, plus signs and similar characters in user
  // values are taken as data, not as RFC 4514 syntax.
  const std::string subject_text = "CN=" + crypto::escape_every_byte(p.common_name()) + ",O=" + crypto::escape_every_byte(p.organization_name()) +
                                   ",OU=" + crypto::escape_every_byte(p.organization_unit_name()) + ",C=" + crypto::escape_every_byte(p.country_name());
  auto subject = crypto::parse_rfc4514(subject_text);
  // A parse failure becomes InvalidSubject and carries the parser's error.
  if (!subject) return Err(CsrError(CsrError::InvalidSubject{subject.error()}));

  // The five SAN attributes are built the same way. A failure is reported as InvalidSan rather
  // than InvalidSubject.
  const std::string san_text = "businessCategory=" + crypto::escape_every_byte(p.industry_business_category()) +
                               ",registeredAddress=" + crypto::escape_every_byte(p.location_address()) +
                               ",title=" + crypto::escape_every_byte(p.invoice_type()) +
                               ",uid=" + crypto::escape_every_byte(p.organization_identifier()) + ",sn=" + crypto::escape_every_byte(p.serial_number());
  auto san = crypto::parse_rfc4514(san_text);
  if (!san) return Err(CsrError(CsrError::InvalidSan{san.error()}));

  const std::string_view template_name = config::certificate_template_name(environment);
  // extnValue is an OCTET STRING wrapping a UTF8String of the environment's template name. No
  // critical flag is written, so the extension takes the DER default of false.
  ByteVec template_value = tlv(der::tag::kUtf8String, ByteVec(template_name.begin(), template_name.end()));
  ByteVec template_ext = tlv(der::tag::kSequence, concat({tlv(der::tag::kOid, kOidTemplateName),
                                                          tlv(der::tag::kOctetString, template_value)}));
  // GeneralNames is a SEQUENCE with one [4] directoryName wrapping the encoded SAN name.
  ByteVec general_names = tlv(der::tag::kSequence, tlv(kDirectoryNameTag, encode_name(*san)));
  ByteVec san_ext = tlv(der::tag::kSequence, concat({tlv(der::tag::kOid, kOidSubjectAltName),
                                                     tlv(der::tag::kOctetString, general_names)}));

  Csr csr;
  csr.subject_ = std::move(*subject);
  // The namedCurve parameter is stored as the full OID TLV, because AlgorithmIdentifier parameters
  // are kept as complete DER.
  csr.key_algorithm_ = {kOidEcPublicKey, tlv(der::tag::kOid, kOidSecp256k1)};
  const auto& point = key.public_point().uncompressed;
  // key_unused_bits_ keeps its default 0, so the point fills whole octets of the BIT STRING.
  csr.key_bits_.assign(point.begin(), point.end());
  // One extensionRequest attribute with a single value: a SEQUENCE holding the template extension
  // and then the SAN extension. Only the attribute and value SETs get sorted, so this order is
  // kept.
  csr.attributes_.push_back({kOidExtensionRequest, {{der::tag::kSequence, concat({template_ext, san_ext})}}});
  // nullopt leaves the signature AlgorithmIdentifier with no parameters field at all.
  csr.signature_algorithm_ = {kOidEcdsaSha256, std::nullopt};

  // Every field covered by info_der must be set before this digest is taken. Changing any of them
  // afterwards would leave the signature covering different bytes.
  const crypto::Sha256Digest digest = crypto::sha256(csr.info_der());
  auto signature = crypto::secp256k1::sign_digest(key.scalar(), digest);
  if (!signature) return Err(CsrError(CsrError::CsrBuild{"ECDSA signing failed"}));
  // The signature is normalized to low S and then DER-encoded. The result fills the signature BIT
  // STRING, and its unused-bit count stays 0.
  csr.signature_bits_ = crypto::encode_der_signature(crypto::normalize_s(*signature));
  return csr;
}

Result<Csr, CsrError> CsrProperties::build(const SigningKey& key, config::Environment environment) const {
  return build_csr(*this, key, environment);
}

// ---- Encoding --------------------------------------------------------------------------------

std::vector<std::uint8_t> Csr::info_der() const {
  // SubjectPublicKeyInfo is rebuilt from the stored algorithm and key bits.
  ByteVec spki = tlv(der::tag::kSequence, concat({encode_algorithm(key_algorithm_),
                                                  encode_bit_string(key_unused_bits_, key_bits_)}));
  std::vector<ByteVec> attrs;
  for (const Attribute& a : attributes_) {
    std::vector<ByteVec> values;
    // Each value is re-encoded from its tag and content, and set_of sorts each attribute's values.
    for (const AttributeValue& v : a.values) values.push_back(tlv(v.tag, v.content));
    attrs.push_back(tlv(der::tag::kSequence, concat({tlv(der::tag::kOid, a.oid), set_of(std::move(values))})));
  }
  // The attributes are sorted as whole Attribute SEQUENCEs before the tag byte is swapped.
  ByteVec attr_set = set_of(std::move(attrs));
  attr_set[0] = kAttributesTag;  // [0] IMPLICIT SET OF: same content, context tag
  // 02 01 00 is the INTEGER version 0, the only version from_der accepts.
  return tlv(der::tag::kSequence, concat({ByteVec{der::tag::kInteger, 0x01, 0x00}, encode_name(subject_), spki, attr_set}));
}

Result<std::vector<std::uint8_t>, CsrError> Csr::to_der() const {
  // The whole request is the SEQUENCE of info, signature algorithm and signature BIT STRING.
  ByteVec content = concat({info_der(), encode_algorithm(signature_algorithm_),
                            encode_bit_string(signature_unused_bits_, signature_bits_)});
  // The limit is on content lengths, as when reading, so that every request read from DER
  // encodes again.
  if (content.size() > der::kMaxLength) return Err(der_error(kDerContext, "encoding exceeds the DER length limit"));
  return tlv(der::tag::kSequence, content);
}

Result<std::string, CsrError> Csr::to_pem() const {
  // A failure from to_der is rewrapped under the PEM context, keeping the encoder's message.
  auto der_bytes = to_der();
  if (!der_bytes) {
    // The encoder's own diagnostic, under the PEM context (not the DER error's whole text).
    const auto* der = der_bytes.error().get_if<CsrError::DerEncoding>();
    return Err(der_error(kPemContext, der != nullptr ? der->diagnostic.message : der_bytes.error().to_string()));
  }
  // PEM is produced from the DER bytes under the certificate-request label.
  return crypto::pem_encode(crypto::kPemCertificateRequestLabel, *der_bytes);
}

Result<std::string, CsrError> Csr::to_base64() const {
  ZQ_ASSIGN_OR_RETURN(auto der_bytes, to_der());
  // This is base64 of the raw DER. to_pem_base64 below instead encodes the whole PEM text, armour
  // lines included.
  return crypto::base64_encode(der_bytes);
}

Result<std::string, CsrError> Csr::to_pem_base64() const {
  ZQ_ASSIGN_OR_RETURN(auto pem, to_pem());
  return crypto::base64_encode(std::string_view(pem));
}

// Attribute types with known short names are rendered by those names.
std::string Csr::subject_string() const { return crypto::rfc4514(subject_, crypto::Rfc4514Names::Known); }

// Returns one entry per value of every attribute. For a request from build_csr, that is a single
// entry: the SEQUENCE holding both extensions.
std::vector<std::vector<std::uint8_t>> Csr::extension_values_der() const {
  std::vector<ByteVec> out;
  for (const Attribute& a : attributes_)
    for (const AttributeValue& v : a.values) out.push_back(tlv(v.tag, v.content));
  return out;
}

Result<Csr, CsrError> Csr::from_der(std::span<const std::uint8_t> bytes) {
  // Every DerError becomes DerEncoding under the reading context, with the error's text as its
  // message.
  auto fail = [](const der::DerError& e) { return Err(der_error(kDerReadContext, e.to_string())); };
  der::Reader outer(bytes);
  auto request = outer.enter(der::tag::kSequence);
  if (!request) return fail(request.error());
  // finish on the outer reader rejects any bytes after the request.
  if (auto f = outer.finish(); !f) return fail(f.error());

  auto info = request->enter(der::tag::kSequence);
  if (!info) return fail(info.error());
  // The offset is taken before the read, so an unsupported version is reported at the INTEGER
  // itself.
  std::size_t version_at = info->offset();
  auto version = info->read_small_unsigned();
  if (!version) return fail(version.error());
  if (*version != 0) return fail(invalid_at(version_at));

  Csr csr;
  auto subject = read_name(*info);
  if (!subject) return fail(subject.error());
  csr.subject_ = std::move(*subject);

  auto spki = info->enter(der::tag::kSequence);
  if (!spki) return fail(spki.error());
  auto key_alg = read_algorithm(*spki);
  if (!key_alg) return fail(key_alg.error());
  csr.key_algorithm_ = std::move(*key_alg);
  auto key_bits = spki->read_bit_string();
  if (!key_bits) return fail(key_bits.error());
  csr.key_unused_bits_ = key_bits->unused_bits;
  csr.key_bits_.assign(key_bits->bytes.begin(), key_bits->bytes.end());
  if (auto f = spki->finish(); !f) return fail(f.error());

  // The [0] attributes field must be present, but may be empty.
  auto attrs = info->enter(kAttributesTag);
  if (!attrs) return fail(attrs.error());
  auto read = read_set_of(*attrs, [&](const der::Tlv& element) -> ReadResult {
    if (element.tag != der::tag::kSequence)
      return Err(der::DerError{der::DerError::Kind::UnexpectedTag, element.offset, der::tag::kSequence, element.tag});
    der::Reader attr(element.content, element.offset + (element.raw.size() - element.content.size()));
    auto oid = attr.read_oid();
    if (!oid) return Err(oid.error());
    auto values = attr.enter(der::tag::kSet);
    if (!values) return Err(values.error());
    Attribute a;
    a.oid.assign(oid->begin(), oid->end());
    // Values may have any tag. They are stored in DER order, and identical values are rejected.
    auto vr = read_set_of(*values, [&](const der::Tlv& v) -> ReadResult {
      a.values.push_back({v.identifier, ByteVec(v.content.begin(), v.content.end())});
      return {};
    });
    if (!vr) return Err(vr.error());
    // Each Attribute must hold exactly the OID and the value SET.
    if (auto f = attr.finish(); !f) return Err(f.error());
    csr.attributes_.push_back(std::move(a));
    return {};
  });
  if (!read) return fail(read.error());
  // The attributes arrive sorted by their encodings as read; once their value sets are in
  // DER order, two of them may sort differently or turn out identical.
  std::vector<std::pair<ByteVec, std::size_t>> encoded;
  for (std::size_t i = 0; i < csr.attributes_.size(); ++i) {
    const Attribute& a = csr.attributes_[i];
    ByteVec values;
    for (const AttributeValue& v : a.values) {
      ByteVec one = tlv(v.tag, v.content);
      values.insert(values.end(), one.begin(), one.end());
    }
    // This re-encodes the attribute exactly as info_der would, with its values already in DER
    // order.
    encoded.emplace_back(tlv(der::tag::kSequence, concat({tlv(der::tag::kOid, a.oid), tlv(der::tag::kSet, values)})), i);
  }
  std::stable_sort(encoded.begin(), encoded.end(),
                   [](const auto& x, const auto& y) { return der_set_less(x.first, y.first); });
  std::vector<Attribute> sorted;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // Two attributes with identical encodings are reported at the offset of the attribute set as a
    // whole.
    if (i > 0 && encoded[i].first == encoded[i - 1].first) return fail(invalid_at(attrs->offset()));
    sorted.push_back(std::move(csr.attributes_[encoded[i].second]));
  }
  // attributes_ now has the order info_der writes, which extension_values_der and operator==
  // depend on.
  csr.attributes_ = std::move(sorted);
  // finish rejects anything after the attributes inside the request info.
  if (auto f = info->finish(); !f) return fail(f.error());

  auto sig_alg = read_algorithm(*request);
  if (!sig_alg) return fail(sig_alg.error());
  csr.signature_algorithm_ = std::move(*sig_alg);
  auto sig = request->read_bit_string();
  if (!sig) return fail(sig.error());
  csr.signature_unused_bits_ = sig->unused_bits;
  csr.signature_bits_.assign(sig->bytes.begin(), sig->bytes.end());
  // The signature is stored as read, and the request's finish rejects trailing elements.
  if (auto f = request->finish(); !f) return fail(f.error());
  return csr;
}

}  // namespace zerqana::csr
