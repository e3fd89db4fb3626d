// X.501 distinguished names: strict reading of a DER `Name`, and the one reader and writer
// of their RFC 4514 text that certificates and certificate requests share.
//
// The writer renders a name the way RFC 4514 orders it (last RDN first, RDNs joined by ",",
// the values of a multi-valued RDN joined by "+"). An attribute type of the OID table
// (oids.h) is written by its name: for certificates only the short names RFC 4514 section 3
// registers (CN, L, ST, O, OU, C, STREET, DC, UID), for requests every name of the table.
// A string value (UTF8String, PrintableString, IA5String, or TeletexString read as Latin-1)
// whose content is valid for its type is written as escaped text; every other attribute is
// written "dotted.oid=#" and the lower-case hex of the value's DER. Escaped are a leading
// "#", a leading or trailing space, each of `"+,;<>\` (by a backslash) and the control
// characters (as a backslash and two lower-case hex digits).
//
// The reader takes `name=value` pairs joined by "," and "+", a name of the table in any case
// or a dotted OID, a value either escaped text (a backslash before one of ` "#+,;<=>\` or two
// hex digits) stored with the type's string tag, or "#" and the hex of one DER value.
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
#include <string_view>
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

// One attribute type and value of a name that owns its bytes (read from text, or built):
// the type's OID content octets and the value's DER tag and content octets.
struct AttributeTypeAndValue {
  std::vector<std::uint8_t> oid;
  der::Identifier value_tag;
  std::vector<std::uint8_t> value;
  friend bool operator==(const AttributeTypeAndValue&, const AttributeTypeAndValue&) = default;
};
// An owned name: its relative distinguished names in DER order, the pairs of each in stored
// order.
using OwnedName = std::vector<std::vector<AttributeTypeAndValue>>;

// Which names the writer uses for attribute types.
enum class Rfc4514Names : std::uint8_t {
  Registered,  // RFC 4514's registered short names only (certificates)
  Known,       // every name of the OID table (certificate requests)
};

// Reads one DER `Name` (a SEQUENCE OF SET OF AttributeTypeAndValue) that fills `der` exactly.
// `base_offset` positions error offsets in the outer input. String values are checked
// (UTF-8, PrintableString and IA5String alphabets).
Result<DistinguishedName, der::DerError> parse_name(der::Bytes der, std::size_t base_offset = 0);

// RFC 4514 text of a certificate's name (registered names).
std::string rfc4514(const DistinguishedName& name);
// RFC 4514 text of an owned name.
std::string rfc4514(const OwnedName& name, Rfc4514Names names);

// Reads RFC 4514 text; the relative distinguished names come out in DER order (the last one
// written first). The error is a short description.
Result<OwnedName, std::string> parse_rfc4514(std::string_view text);

// Every byte of `text` as a backslash and two lower-case hex digits: a value the reader
// takes back byte for byte, whatever it holds.
std::string escape_every_byte(std::string_view text);

std::string issuer_text(const DistinguishedName& name);
// The piecewise-trimmed ", " form of any RFC 4514 text.
std::string comma_space_form(std::string_view rfc4514_text);

}  // namespace zerqana::crypto
