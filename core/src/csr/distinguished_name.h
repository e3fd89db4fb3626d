// Distinguished names for certificate requests: reading RFC 4514 text into DER-ready
// attributes, and writing a name back as RFC 4514 text.
//
// The reader is what the request builder feeds its hex-escaped settings through; the writer
// shows the subject of a request, built here or read from DER.
//
// Thread safety: constant tables and pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace zerqana::csr {

// One attribute type and value of a name: the type's OID content octets and the value's DER
// tag and content octets.
struct AttributeTypeAndValue {
  std::vector<std::uint8_t> oid;
  std::uint8_t value_tag = 0;
  std::vector<std::uint8_t> value;
  friend bool operator==(const AttributeTypeAndValue&, const AttributeTypeAndValue&) = default;
};

// A relative distinguished name: the pairs of one SET, in stored order.
using RelativeDistinguishedName = std::vector<AttributeTypeAndValue>;
// A name: its relative distinguished names in DER order.
using DistinguishedName = std::vector<RelativeDistinguishedName>;

// Every byte of `text` as a backslash and two lower-case hex digits.
std::string dn_value(std::string_view text);

// Reads RFC 4514 text; the relative distinguished names come out in DER order (the last one
// written first). The error is a short description.
Result<DistinguishedName, std::string> parse_distinguished_name(std::string_view text);

// RFC 4514 text of a name, last relative distinguished name first.
std::string distinguished_name_to_string(const DistinguishedName& name);

// OID content octets from dotted text ("2.5.4.3"); empty when the text is not an OID.
std::vector<std::uint8_t> oid_from_dotted(std::string_view dotted);

}  // namespace zerqana::csr
