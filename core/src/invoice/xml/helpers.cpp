/*
 * Implements the writer that streams one document into a text buffer, a canonical buffer, or both
 * in the same pass. Every byte goes through put (both forms), put_text_form or put_canonical_form,
 * while text_bytes_ counts the text form's length even when only the canonical form is kept, so
 * offsets and the size limit always refer to the text. start, attribute, text and end share the
 * has_children_ stack and start_tag_open_; the open start tag is closed lazily, and its attributes
 * are sorted in the canonical buffer just before its ">" is written. Failures stick in failure_,
 * and finish_forms reports them before applying the loader's limits plus the signing room.
 */
#include "invoice/xml/helpers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "invoice/xml/limits.h"
#include "invoice/xml/signature_room.h"
#include "invoice/xml/xml_error.h"
#include "utf8.h"

namespace zerqana::xml {
namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view kNamespaceDeclaration = "xmlns";

// The text form's replacement of byte `c`, or empty when it is written as it is.
std::string_view escape_of(char c, bool in_attribute) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\r': return "&#13;";
    case '"': return in_attribute ? "&quot;" : std::string_view();
    case '\t': return in_attribute ? "&#9;" : std::string_view();
    case '\n': return in_attribute ? "&#10;" : std::string_view();
    default: return {};
  }
}

// The canonical form's replacement of byte `c` (what a canonicaliser writes for the
// character the text form's escape loads as), or empty when it is written as it is.
std::string_view canonical_escape_of(char c, bool in_attribute) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return in_attribute ? std::string_view() : "&gt;";
    case '\r': return "&#xD;";
    case '"': return in_attribute ? "&quot;" : std::string_view();
    case '\t': return in_attribute ? "&#x9;" : std::string_view();
    case '\n': return in_attribute ? "&#xA;" : std::string_view();
    default: return {};
  }
}

// Bytes that either form escapes somewhere: the scan of a value stops at these only.
constexpr std::array<bool, 256> kMaybeEscaped = [] {
  std::array<bool, 256> table{};
  // Only these seven bytes can be escaped by either form, so every other byte skips both switches
  // in append_escaped.
  for (const char c : std::string_view("\t\n\r\"&<>")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// True for "xmlns" or any name that begins "xmlns:"; "xmlnsfoo" is an ordinary attribute.
bool is_namespace_declaration(std::string_view name) {
  return name == kNamespaceDeclaration ||
         (name.size() > kNamespaceDeclaration.size() && name.starts_with(kNamespaceDeclaration) &&
          name[kNamespaceDeclaration.size()] == ':');
}

// One attribute of a start tag in canonical_, " name=\"value\"", and where it sorts.
struct WrittenAttribute {
  std::string_view bytes;
  bool is_namespace;
  std::string_view key;  // the declared prefix ("" for the default), or the name

  // `bytes` begins with the space that attribute() writes, so the name runs from index 1 to the
  // first "=": " xmlns:cbc=\"...\"" gives key "cbc", " xmlns=\"...\"" gives key "", and "
  // currencyID=\"SAR\"" gives key "currencyID".
  static WrittenAttribute of(std::string_view bytes) {
    const std::string_view name = bytes.substr(1, bytes.find('=') - 1);
    if (!is_namespace_declaration(name)) return {bytes, false, name};
    const std::string_view prefix = name.size() == kNamespaceDeclaration.size()
                                        ? std::string_view()
                                        : name.substr(kNamespaceDeclaration.size() + 1);
    return {bytes, true, prefix};
  }
  friend bool operator<(const WrittenAttribute& a, const WrittenAttribute& b) {
    // Declarations sort ahead of every other attribute; within each group the key decides, so the
    // default namespace ("") comes before any prefix.
    if (a.is_namespace != b.is_namespace) return a.is_namespace;
    return a.key < b.key;
  }
};

}  // namespace

InvoiceXmlError writer_error(std::string_view message) {
  return InvoiceXmlError{Diagnostic{std::string(message)}};
}

XmlWriter::XmlWriter(std::optional<XmlFormat> format, XmlForms forms)
    : writes_text_((static_cast<unsigned>(forms) & static_cast<unsigned>(XmlForms::Text)) != 0),
      writes_canonical_((static_cast<unsigned>(forms) & static_cast<unsigned>(XmlForms::Canonical)) != 0),
      format_(format) {
  // The declaration goes only to the text form, but text_bytes_ still counts it, so marks stay
  // offsets into the text.
  if (writes_text_) text_.reserve(kInitialOutputBytes);
  if (writes_canonical_) canonical_.reserve(kInitialOutputBytes);
  put_text_form(kDeclaration);
  put_text_form("\n");
}

void XmlWriter::reserve(std::size_t bytes) {
  if (writes_text_) text_.reserve(bytes);
  if (writes_canonical_) canonical_.reserve(bytes);
}

void XmlWriter::use_canonical_storage(std::string storage) {
  // Allowed only while the canonical buffer is untouched; the storage is adopted only if it has
  // more room than the current, already reserved buffer.
  if (!writes_canonical_ || !canonical_.empty()) return fail(kMisusedWriter);
  storage.clear();
  if (storage.capacity() > canonical_.capacity()) canonical_.swap(storage);
}

void XmlWriter::use_text_storage(std::string storage) {
  // text_bytes_ equals text_.size() only when the text form is written, and no element may have
  // started yet; the declaration already written is copied into the new storage before the swap.
  if (!writes_text_ || text_bytes_ != text_.size() || elements_ != 0) return fail(kMisusedWriter);
  if (storage.capacity() <= text_.capacity()) return;
  storage.assign(text_);
  text_.swap(storage);
}

void XmlWriter::put(std::string_view bytes) {
  if (writes_text_) text_ += bytes;
  if (writes_canonical_) canonical_ += bytes;
  text_bytes_ += bytes.size();
}

void XmlWriter::put(char c) {
  if (writes_text_) text_ += c;
  if (writes_canonical_) canonical_ += c;
  ++text_bytes_;
}

void XmlWriter::put_text_form(std::string_view bytes) {
  if (writes_text_) text_ += bytes;
  text_bytes_ += bytes.size();
}

void XmlWriter::put_canonical_form(std::string_view bytes) {
  if (writes_canonical_) canonical_ += bytes;
}

// An insertion sort by swapping neighbours in place: a start tag has a handful of
// attributes at most, and nothing is allocated.
void XmlWriter::order_attributes() {
  if (!writes_canonical_ || attribute_starts_.size() < 2) return;
  std::vector<std::size_t>& starts = attribute_starts_;
  // A sentinel at the end, so attribute i always spans starts[i] up to starts[i + 1].
  starts.push_back(canonical_.size());  // the end of the last attribute
  const auto attribute = [&](std::size_t i) {
    return WrittenAttribute::of(std::string_view(canonical_).substr(starts[i], starts[i + 1] - starts[i]));
  };
  for (std::size_t i = 1; i + 1 < starts.size(); ++i) {
    for (std::size_t j = i; j > 0 && attribute(j) < attribute(j - 1); --j) {
      const auto base = canonical_.begin();
      // Swaps the bytes of neighbours j - 1 and j. The pair keeps its start, and the boundary
      // moves by the length of the attribute now in front: with attributes at 10 (5 bytes) and 15
      // (8 bytes), the moved one fills 10 to 18, so starts[j] becomes 18.
      std::rotate(base + static_cast<std::ptrdiff_t>(starts[j - 1]), base + static_cast<std::ptrdiff_t>(starts[j]),
                  base + static_cast<std::ptrdiff_t>(starts[j + 1]));
      starts[j] = starts[j - 1] + (starts[j + 1] - starts[j]);
    }
  }
  // Drops the sentinel again.
  starts.pop_back();
}

void XmlWriter::close_start_tag() {
  if (start_tag_open_) {
    order_attributes();
    put('>');
    start_tag_open_ = false;
  }
}

void XmlWriter::tag_written() { in_character_data_ = false; }

void XmlWriter::character_data_written() {
  if (!in_character_data_) ++text_nodes_;
  in_character_data_ = true;
}

void XmlWriter::new_line(std::size_t depth) {
  if (!format_) return;
  // Indentation is character data, which the loader counts as a text node.
  character_data_written();
  put('\n');
  const std::size_t width = depth * format_->indent_width;
  if (writes_text_) text_.append(width, format_->indent_char);
  if (writes_canonical_) canonical_.append(width, format_->indent_char);
  text_bytes_ += width;
}

void XmlWriter::start(std::string_view name) {
  close_start_tag();
  // The parent now has an element child, so it will close on a line of its own. The new child sits
  // at depth has_children_.size(), so the root's children get depth 1, and the root itself is
  // written with no indentation after the declaration's line feed.
  if (!has_children_.empty()) {
    has_children_.back() = true;
    new_line(has_children_.size());
  }
  if (next_start_mark_ != nullptr) {
    *next_start_mark_ = static_cast<std::size_t>(text_bytes_);
    next_start_mark_ = nullptr;
  }
  put('<');
  put(name);
  tag_written();
  has_children_.push_back(false);
  start_tag_open_ = true;
  // Sorting looks only at the attributes of this one tag.
  attribute_starts_.clear();
  ++elements_;
  max_depth_ = std::max<std::uint64_t>(max_depth_, has_children_.size());
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
  if (!start_tag_open_) {
    fail(kMisusedWriter);
    return;
  }
  if (writes_canonical_) {
    // The canonical order of a prefixed attribute depends on its namespace URI, and a
    // declaration below the root or of an empty URI may be left out of the canonical form:
    // the writer does neither.
    const bool declaration = is_namespace_declaration(name);
    // The attribute is still written after this failure; the failure sticks, so the finished
    // document is never handed out.
    if (declaration ? (has_children_.size() != 1 || value.empty()) : name.find(':') != std::string_view::npos) {
      fail(kMisusedWriter);
    }
    attribute_starts_.push_back(canonical_.size());
  }
  put(' ');
  put(name);
  put("=\"");
  append_escaped(value, true);
  put('"');
}

void XmlWriter::text(std::string_view value) {
  // Returning here leaves the start tag open, so end() still writes the short form.
  if (value.empty()) return;
  close_start_tag();
  character_data_written();
  append_escaped(value, false);
}

void XmlWriter::end(std::string_view name) {
  if (has_children_.empty()) {
    fail(kMisusedWriter);
    return;
  }
  const bool had_children = has_children_.back();
  has_children_.pop_back();
  if (start_tag_open_) {
    order_attributes();
    // No content: the text form closes short, while the canonical form always writes an explicit
    // end tag.
    put_text_form("/>");
    if (writes_canonical_) {
      canonical_ += "></";
      canonical_ += name;
      canonical_ += '>';
    }
    start_tag_open_ = false;
    return;
  }
  // Only an element with element children puts its end tag on its own line, at the depth of its
  // own start tag.
  if (had_children) new_line(has_children_.size());
  put("</");
  put(name);
  put('>');
  tag_written();
}

void XmlWriter::text_element(std::string_view name, std::string_view value) {
  start(name);
  text(value);
  end(name);
}

bool XmlWriter::append_escaped(std::string_view value, bool in_attribute) {
  // The whole value is checked before any byte is appended, so a rejected value adds nothing.
  if (!is_valid_utf8(value) || !is_xml_text(value)) {
    fail(kCharacterNotAllowed);
    return false;
  }
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (!kMaybeEscaped[static_cast<unsigned char>(c)]) continue;
    const std::string_view text_form = escape_of(c, in_attribute);
    const std::string_view canonical_form = canonical_escape_of(c, in_attribute);
    // A byte that neither form escapes here, such as a double quote in text, stays in the plain
    // run. A ">" in an attribute becomes "&gt;" in the text form but stays raw in the canonical
    // form.
    if (text_form.empty() && canonical_form.empty()) continue;
    // Flushes the unescaped run since the last escaped byte into both forms.
    put(value.substr(plain_from, i - plain_from));
    put_text_form(text_form.empty() ? value.substr(i, 1) : text_form);
    put_canonical_form(canonical_form.empty() ? value.substr(i, 1) : canonical_form);
    plain_from = i + 1;
  }
  put(value.substr(plain_from));
  return true;
}

void XmlWriter::fail(std::string_view message) {
  if (!failure_) failure_ = message;
}

Result<WrittenXml, InvoiceXmlError> XmlWriter::finish_forms() && {
  // An element still open at the end is a misuse unless an earlier failure is already recorded.
  if (!failure_ && !has_children_.empty()) fail(kMisusedWriter);
  if (failure_) return Err(writer_error(*failure_));
  // Bounded by what the loader takes once signing has added its structures, so that the
  // document can still be signed, and the signed document hashed and read back.
  const SignatureRoom& room = signature_room();
  // The signing room is added to the document's own counts, so the check is against what the
  // loader will see once the signature is in.
  if (text_bytes_ + room.bytes > kMaxDocumentBytes) return Err(writer_error(kOutputTooLong));
  // The first bound exceeded is reported, checked in the order elements, depth, then tree nodes,
  // which are elements plus text nodes.
  const std::string_view bound = elements_ + room.elements > kMaxElements                   ? kLimitElements
                                 : std::max(max_depth_, room.depth) > kMaxDepth             ? kLimitDepth
                                 : elements_ + text_nodes_ + room.nodes > kMaxDomNodes      ? kLimitDomNodes
                                                                                            : std::string_view();
  if (!bound.empty()) return Err(writer_error(XmlError::limit(bound).to_string()));
  return WrittenXml{std::move(text_), std::move(canonical_)};
}

Result<std::string, InvoiceXmlError> XmlWriter::finish() && {
  // Read before finish_forms consumes the writer.
  const bool text = writes_text_;
  ZQ_ASSIGN_OR_RETURN(auto forms, std::move(*this).finish_forms());
  return text ? std::move(forms.text) : std::move(forms.canonical);
}

void CurrencyAmountSer::write(XmlWriter& out) const {
  out.start(name);
  out.attribute("currencyID", currency);
  out.text(FixedPrecision{amount, decimals}.to_string());
  out.end(name);
}

void IdWithSchemeSer::write(XmlWriter& out) const {
  out.start("cbc:ID");
  out.attribute("schemeID", scheme_id);
  // The optional attribute follows schemeID in the text form; the canonical form sorts by name, so
  // there schemeAgencyID comes first.
  if (scheme_agency_id) out.attribute("schemeAgencyID", *scheme_agency_id);
  out.text(id);
  out.end("cbc:ID");
}

}  // namespace zerqana::xml
