// X.501 distinguished names: strict reading of a DER `Name` and its RFC 4514 text.
//
// `rfc4514` renders a name the way RFC 4514 orders it (last RDN first, RDNs joined by ",",
// the values of a multi-valued RDN joined by "+"). Attribute types with a registered short
// name (CN, L, ST, O, OU, C, STREET, DC, UID) are written by that name; string values
// (UTF8String, PrintableString, IA5String, TeletexString) are written as escaped text; every
// other value is written "dotted.oid=#" and the lower-case hex of its DER.
//
// `issuer_text` is the form an invoice signature names its certificate's issuer by: the
// RFC 4514 text cut at every comma (escaped or not), each piece trimmed of white space, the
// pieces joined by ", ".
//
// Thread safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/der.h"
#include "result.h"

namespace zerqana::crypto {

struct NameAttribute {
  der::Bytes type_oid;  // content octets of the OBJECT IDENTIFIER
  der::Tlv value;       // the value as encoded (borrowed)
};
using RelativeDistinguishedName = std::vector<NameAttribute>;

// A decoded name; it borrows the bytes it was read from.
struct DistinguishedName {
  std::vector<RelativeDistinguishedName> rdns;  // in encoded order
};

// Reads one DER `Name` (a SEQUENCE OF SET OF AttributeTypeAndValue) that fills `der` exactly.
// `base_offset` positions error offsets in the outer input. String values are checked
// (UTF-8, PrintableString and IA5String alphabets).
Result<DistinguishedName, der::DerError> parse_name(der::Bytes der, std::size_t base_offset = 0);

std::string rfc4514(const DistinguishedName& name);
std::string issuer_text(const DistinguishedName& name);
// The piecewise-trimmed ", " form of any RFC 4514 text.
std::string comma_space_form(std::string_view rfc4514_text);

}  // namespace zerqana::crypto
