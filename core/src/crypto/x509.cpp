// Strict X.509 certificate reading; see x509.h.
#include "crypto/x509.h"

#include <algorithm>
#include <stdexcept>

#include "debug_text.h"

namespace zerqana::crypto {
namespace {

constexpr std::size_t kUtcTimeLength = 13;          // YYMMDDHHMMSSZ
constexpr std::size_t kGeneralizedTimeLength = 15;  // YYYYMMDDHHMMSSZ
// version_ holds the encoded value, so 0 is v1 and 2 is v3. Larger values are refused.
constexpr std::uint64_t kMaxVersion = 2;            // v3

// Both helpers produce the debug strings described in the header, so the two error sources can be
// told apart by prefix.
CertificateError der_error(const der::DerError& e) { return {"Der(" + e.debug() + ")"}; }
CertificateError invalid(const std::string& what) { return {"Invalid(" + debug_quoted(what) + ")"}; }

// Checks only the character shape: at least one byte, a final 'Z', and decimal digits before it.
// Combined with the exact length checks in read_time, "250101120000Z" passes as a UTCTime.
bool digits_then_z(der::Bytes c) {
  return !c.empty() && c.back() == 'Z' &&
         std::all_of(c.begin(), c.end() - 1, [](std::uint8_t b) { return b >= '0' && b <= '9'; });
}

// Reads one TLV of any tag and accepts only a 13-octet UTCTime or a 15-octet GeneralizedTime of
// that shape. The time value is not returned or stored.
Result<void, CertificateError> read_time(der::Reader& r) {
  auto t = r.read_any();
  if (!t) return Err(der_error(t.error()));
  if (t->tag == der::tag::kUtcTime) {
    if (t->content.size() != kUtcTimeLength || !digits_then_z(t->content)) return Err(invalid("malformed UTCTime"));
  } else if (t->tag == der::tag::kGeneralizedTime) {
    if (t->content.size() != kGeneralizedTimeLength || !digits_then_z(t->content)) {
      return Err(invalid("malformed GeneralizedTime"));
    }
  } else {
    return Err(invalid("validity time is neither UTCTime nor GeneralizedTime"));
  }
  return {};
}

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
Result<der::Bytes, CertificateError> read_algorithm(der::Reader& r) {
  // Returns the OID content octets. A parameters TLV of any tag is read and dropped. finish
  // rejects a third element.
  auto seq = r.enter(der::tag::kSequence);
  if (!seq) return Err(der_error(seq.error()));
  auto oid = seq->read_oid();
  if (!oid) return Err(der_error(oid.error()));
  if (!seq->at_end()) {
    auto params = seq->read_any();
    if (!params) return Err(der_error(params.error()));
  }
  if (auto f = seq->finish(); !f) return Err(der_error(f.error()));
  return *oid;
}

Result<void, CertificateError> read_extensions(der::Reader& r) {
  // The [3] wrapper must hold exactly one SEQUENCE, which finish on the wrapper enforces, and that
  // list must not be empty.
  auto explicit_tag = r.enter(der::tag::context_constructed(3));
  if (!explicit_tag) return Err(der_error(explicit_tag.error()));
  auto list = explicit_tag->enter(der::tag::kSequence);
  if (!list) return Err(der_error(list.error()));
  if (auto f = explicit_tag->finish(); !f) return Err(der_error(f.error()));
  if (list->at_end()) return Err(invalid("empty extension list"));
  while (!list->at_end()) {
    auto ext = list->enter(der::tag::kSequence);
    if (!ext) return Err(der_error(ext.error()));
    if (auto oid = ext->read_oid(); !oid) return Err(der_error(oid.error()));
    // The critical BOOLEAN is optional and only read when it is the next tag. An encoded false is
    // refused, since DER omits default values.
    if (ext->peek_tag() == der::tag::kBoolean) {
      auto critical = ext->read_boolean();
      if (!critical) return Err(der_error(critical.error()));
      // DEFAULT FALSE: DER leaves a false flag out.
      if (!*critical) return Err(invalid("explicit default critical flag"));
    }
    // extnValue must be an OCTET STRING. Its contents are not parsed.
    if (auto value = ext->read_octet_string(); !value) return Err(der_error(value.error()));
    if (auto f = ext->finish(); !f) return Err(der_error(f.error()));
  }
  return {};
}

}  // namespace

Result<Certificate, CertificateError> Certificate::from_der(der::Bytes input) {
  Certificate c;
  // The readers below run over der_, not over `input`, so every span they return points into der_.
  // slice_of subtracts der_.data() and would give wrong offsets for spans into any other buffer.
  c.der_.assign(input.begin(), input.end());
  const der::Bytes all(c.der_);

  der::Reader top(all);
  auto cert = top.enter(der::tag::kSequence);
  if (!cert) return Err(der_error(cert.error()));
  // finish on the top reader rejects any bytes after the outer SEQUENCE.
  if (auto f = top.finish(); !f) return Err(der_error(f.error()));

  // read rather than enter, so the whole TBS TLV (header included) is kept for tbs().
  auto tbs_tlv = cert->read(der::tag::kSequence);
  if (!tbs_tlv) return Err(der_error(tbs_tlv.error()));
  c.tbs_ = c.slice_of(tbs_tlv->raw);
  // Base offset = TLV offset + header length. For example, a TBS at offset 4 with raw size 500 and
  // content size 496 starts its content at 8, so error offsets stay absolute.
  der::Reader tbs(tbs_tlv->content, tbs_tlv->offset + (tbs_tlv->raw.size() - tbs_tlv->content.size()));

  // When the [0] version is absent, version_ stays 0, meaning v1.
  if (tbs.peek_tag() == der::tag::context_constructed(0)) {
    auto v = tbs.enter(der::tag::context_constructed(0));
    if (!v) return Err(der_error(v.error()));
    auto n = v->read_small_unsigned();
    if (!n) return Err(der_error(n.error()));
    if (auto f = v->finish(); !f) return Err(der_error(f.error()));
    // DEFAULT v1: DER leaves version 0 out.
    if (*n == 0 || *n > kMaxVersion) return Err(invalid("unsupported version " + std::to_string(*n)));
    c.version_ = static_cast<int>(*n);
  }

  auto serial = tbs.read_integer();
  if (!serial) return Err(der_error(serial.error()));
  // Only the INTEGER content octets are kept, as serial() documents.
  c.serial_ = c.slice_of(*serial);

  // The inner signature algorithm is checked for shape only. Its OID is not stored.
  if (auto alg = read_algorithm(tbs); !alg) return Err(alg.error());

  auto issuer = tbs.read(der::tag::kSequence);
  if (!issuer) return Err(der_error(issuer.error()));
  // parse_name checks the Name structure, but its result is dropped; only the raw TLV is kept, and
  // issuer_name parses it again.
  if (auto n = parse_name(issuer->raw, issuer->offset); !n) return Err(der_error(n.error()));
  c.issuer_ = c.slice_of(issuer->raw);

  auto validity = tbs.enter(der::tag::kSequence);
  if (!validity) return Err(der_error(validity.error()));
  if (auto t = read_time(*validity); !t) return Err(t.error());
  // notBefore and then notAfter must both be present. finish rejects a third element.
  if (auto t = read_time(*validity); !t) return Err(t.error());
  if (auto f = validity->finish(); !f) return Err(der_error(f.error()));

  auto subject = tbs.read(der::tag::kSequence);
  if (!subject) return Err(der_error(subject.error()));
  if (auto n = parse_name(subject->raw, subject->offset); !n) return Err(der_error(n.error()));
  c.subject_ = c.slice_of(subject->raw);

  auto spki = tbs.read(der::tag::kSequence);
  if (!spki) return Err(der_error(spki.error()));
  {
    // The SPKI content is checked through a nested reader with an absolute base offset: an
    // algorithm, a well-formed BIT STRING, and nothing after it. Only the whole TLV is kept.
    der::Reader r(spki->content, spki->offset + (spki->raw.size() - spki->content.size()));
    if (auto alg = read_algorithm(r); !alg) return Err(alg.error());
    if (auto key = r.read_bit_string(); !key) return Err(der_error(key.error()));
    if (auto f = r.finish(); !f) return Err(der_error(f.error()));
  }
  c.spki_ = c.slice_of(spki->raw);

  // issuerUniqueID [1] is checked before subjectUniqueID [2], so they are accepted only in that
  // order. Each is allowed from v2 (version_ >= 1) and is read as one TLV and dropped.
  for (std::uint8_t n : {1, 2}) {
    if (tbs.peek_tag() == der::tag::context_primitive(n)) {
      if (c.version_ < 1) return Err(invalid("unique identifier in a v1 certificate"));
      auto id = tbs.read_any();
      if (!id) return Err(der_error(id.error()));
    }
  }
  if (tbs.peek_tag() == der::tag::context_constructed(3)) {
    // Extensions need version_ 2, which is v3.
    if (c.version_ < 2) return Err(invalid("extensions in a certificate before v3"));
    if (auto e = read_extensions(tbs); !e) return Err(e.error());
  }
  // finish rejects anything left in the TBS, such as an out-of-order unique id or an element after
  // the extensions.
  if (auto f = tbs.finish(); !f) return Err(der_error(f.error()));

  auto sig_alg = read_algorithm(*cert);
  if (!sig_alg) return Err(sig_alg.error());
  // Only the outer algorithm's OID is kept. Its parameters are read and dropped.
  c.sig_alg_oid_ = c.slice_of(*sig_alg);

  auto sig = cert->read(der::tag::kBitString);
  if (!sig) return Err(der_error(sig.error()));
  {
    // Read again through the BIT STRING checks; the padding bits may be non-zero only if
    // they are declared, which read_bit_string verifies.
    der::Reader r(sig->raw, sig->offset);
    auto bits = r.read_bit_string();
    if (!bits) return Err(der_error(bits.error()));
    // unused_bits and the bytes come from the re-read, so signature_value() reflects the checked
    // BIT STRING.
    c.sig_unused_bits_ = bits->unused_bits;
    c.sig_bytes_ = c.slice_of(bits->bytes);
  }
  // finish rejects any element after the signature inside the certificate SEQUENCE.
  if (auto f = cert->finish(); !f) return Err(der_error(f.error()));
  return c;
}

DistinguishedName Certificate::issuer_name() const {
  // from_der already parsed these same bytes successfully, so a failure here means that invariant
  // was broken; it is raised as logic_error rather than returned.
  auto n = parse_name(issuer());
  if (!n) throw std::logic_error("issuer of a checked certificate failed to parse");
  return std::move(*n);
}

}  // namespace zerqana::crypto
