// The element writer under every UBL writer record, and the small records that many of
// them share: fixed-precision amounts, amount elements and identifiers with a scheme.
//
// `XmlWriter` streams one document into one growing buffer. It knows nothing of UBL;
// the records (invoice_xml.h and its neighbours) decide names, attributes and order. It
// fixes the byte form instead:
//   - with a format, each child element starts on a new line indented by depth x width
//     (the root's children have depth 1), an element with element children closes on a
//     line of its own, a text-only element stays on one line; without a format no white
//     space is written between tags;
//   - an element with neither text nor children is written short, "<name/>", so an
//     empty text value gives the short form;
//   - text escapes "&", "<", ">"; attribute values also escape the double quote, and
//     write TAB and LF as character references, because a parser turns raw ones in an
//     attribute into spaces (the value would not survive a round trip); the apostrophe is
//     never escaped; every carriage return, in text and attributes alike, is written
//     "&#13;" so that it survives line-end normalisation;
//   - a value holding a character that XML 1.0 cannot carry at all (the C0 controls but
//     TAB, LF and CR, U+FFFE, U+FFFF, or bytes that are not UTF-8) fails the document
//     with "character not allowed in XML 1.0" rather than producing text no parser
//     accepts.
// The first failure sticks; `finish` reports it, or the document-size failure, and
// never hands out a partial text.
//
// Besides that text the writer can produce, in the same pass, its canonical form
// (inclusive Canonical XML 1.1 of the text once loaded, comments aside): the bytes the
// invoice hash is taken over, so an invoice the library writes is hashed without loading
// and canonicalising its own output. The two differ only where the text form is not
// canonical: no XML declaration, empty elements written "<name></name>", attributes
// ordered namespace declarations first (by prefix) then by name, and the canonical
// escapes (">" stays raw in attribute values; TAB, LF and CR are written "&#x9;",
// "&#xA;", "&#xD;"). Limits and failures are those of the text form, whichever forms are
// written. For that equivalence the canonical form takes unprefixed attributes only, and
// namespace declarations with a non-empty URI on the root element only (anything else
// fails with kMisusedWriter).
//
// Thread safety: a writer belongs to one thread; the records are plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decimal/decimal.h"
#include "invoice/xml/invoice_xml_error.h"
#include "result.h"

namespace zerqana::xml {

// Room the document buffer starts with.
inline constexpr std::size_t kInitialOutputBytes = 4096;
// Every amount of an invoice document is written with two digits after the point.
inline constexpr std::uint16_t kAmountDecimals = 2;

inline constexpr std::string_view kCharacterNotAllowed = "character not allowed in XML 1.0";
inline constexpr std::string_view kOutputTooLong = "XML output exceeds document byte limit";
// A record that called the writer out of order (a fault of this library, never of the data).
inline constexpr std::string_view kMisusedWriter = "XML writer used out of order";

// Indentation of the written document: `indent_width` copies of `indent_char` per level.
struct XmlFormat {
  char indent_char = ' ';
  std::size_t indent_width = 2;

  friend bool operator==(const XmlFormat&, const XmlFormat&) = default;
};

// Which forms of the document one writer pass produces.
enum class XmlForms : std::uint8_t { Text = 1, Canonical = 2, Both = 3 };

// The forms of one document; a form that was not asked for is empty.
struct WrittenXml {
  std::string text;
  std::string canonical;
};

// An InvoiceXmlError carrying only `message`.
InvoiceXmlError writer_error(std::string_view message);

class XmlWriter {
 public:
  // Writes the XML declaration and its line feed (text form only); `format` absent writes
  // no indentation.
  explicit XmlWriter(std::optional<XmlFormat> format, XmlForms forms = XmlForms::Text);

  // Room for `bytes` of each form being written, so that a document of about that size is
  // written without its buffers growing by copying.
  void reserve(std::size_t bytes);
  // Writes the canonical form into `storage` (emptied; its capacity is what is reused).
  // Only before anything is written.
  void use_canonical_storage(std::string storage);
  // Writes the text form into `storage` likewise. Only before anything but the XML
  // declaration is written.
  void use_text_storage(std::string storage);

  // Opens an element; attributes may follow until the first text or child.
  void start(std::string_view name);
  // Adds an attribute to the element just opened; after its content has begun the
  // writer fails with kMisusedWriter.
  void attribute(std::string_view name, std::string_view value);
  // Adds text content; an empty text adds nothing.
  void text(std::string_view value);
  // Closes the innermost open element, whose name is `name`; with none open the writer
  // fails with kMisusedWriter.
  void end(std::string_view name);

  // <name>value</name>, or <name/> when `value` is empty.
  void text_element(std::string_view name, std::string_view value);

  // Stores in `at` the offset in the text form at which the next start tag begins (its
  // "<", after any indentation); `at` must outlive that start tag.
  void mark_next_start(std::size_t& at) { next_start_mark_ = &at; }

  // The finished document, or the first failure met (also kMisusedWriter while an element
  // is still open). The bounds are the loader's, less the room that signing adds
  // (signature_room.h): "XML output exceeds document byte limit" when the document and
  // that room together are longer than kMaxDocumentBytes; the loader's own text ("XML
  // capacity exceeded: XML nodes" and so on) when together they have more elements, depth
  // or tree nodes than the loader takes under the standard limits. So nothing is handed out
  // that cannot be signed, and the signed document hashed and read back.
  Result<std::string, InvoiceXmlError> finish() &&;
  // The same checks, giving every form asked for (finish() gives the text form, or the
  // canonical one when only that was written).
  Result<WrittenXml, InvoiceXmlError> finish_forms() &&;

 private:
  // Appends to the forms being written; `text_bytes_` counts the text form in any case.
  void put(std::string_view bytes);
  void put(char c);
  void put_text_form(std::string_view bytes);
  void put_canonical_form(std::string_view bytes);
  // Puts the attributes of the start tag just written in canonical order (canonical form).
  void order_attributes();
  void close_start_tag();
  // Records the first failure; later ones are ignored.
  void fail(std::string_view message);
  void new_line(std::size_t depth);
  // Appends `value` escaped; false (and the failure recorded) for a character XML 1.0
  // cannot carry.
  bool append_escaped(std::string_view value, bool in_attribute);
  // Bookkeeping of the tree the loader will build: a tag ends a run of character data, the
  // first character after a tag starts a text node.
  void tag_written();
  void character_data_written();

  std::string text_;
  std::string canonical_;
  bool writes_text_;
  bool writes_canonical_;
  std::uint64_t text_bytes_ = 0;
  // Where each attribute of the open start tag begins in canonical_.
  std::vector<std::size_t> attribute_starts_;
  std::optional<XmlFormat> format_;
  // One entry per open element: whether it has element children yet.
  std::vector<bool> has_children_;
  bool start_tag_open_ = false;
  std::optional<std::string_view> failure_;
  // What the loader counts: elements, the deepest nesting, and text nodes (runs of
  // character data inside the root, indentation included).
  std::uint64_t elements_ = 0;
  std::uint64_t max_depth_ = 0;
  std::uint64_t text_nodes_ = 0;
  bool in_character_data_ = false;
  std::size_t* next_start_mark_ = nullptr;
};

// A decimal written with exactly `decimals` digits after the point: further digits cut
// off (never rounded), missing ones filled with zeros, "0" before the point of a value
// below one, "-" in front of a negative value.
struct FixedPrecision {
  const Decimal& value;
  std::uint16_t decimals;

  std::string to_string() const { return value.to_fixed(decimals); }
};

// An amount element: <name currencyID="SAR">12.30</name>.
struct CurrencyAmountSer {
  std::string_view name;
  std::string_view currency;
  const Decimal& amount;
  std::uint16_t decimals = kAmountDecimals;

  void write(XmlWriter& out) const;
};

// <cbc:ID schemeID=".." [schemeAgencyID=".."]>id</cbc:ID>.
struct IdWithSchemeSer {
  std::string_view scheme_id;
  std::optional<std::string_view> scheme_agency_id;
  std::string_view id;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
