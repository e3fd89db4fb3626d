#include "invoice/xml/helpers.h"

#include <algorithm>
#include <utility>

#include "invoice/xml/limits.h"
#include "invoice/xml/signature_room.h"
#include "invoice/xml/xml_error.h"
#include "utf8.h"

namespace zerqana::xml {
namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// The replacement of byte `c`, or empty when it is written as it is.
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

}  // namespace

InvoiceXmlError writer_error(std::string_view message) {
  return InvoiceXmlError{Diagnostic{std::string(message)}};
}

XmlWriter::XmlWriter(std::optional<XmlFormat> format) : format_(format) {
  out_.reserve(kInitialOutputBytes);
  out_ += kDeclaration;
  out_ += '\n';
}

void XmlWriter::close_start_tag() {
  if (start_tag_open_) {
    out_ += '>';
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
  character_data_written();
  out_ += '\n';
  out_.append(depth * format_->indent_width, format_->indent_char);
}

void XmlWriter::start(std::string_view name) {
  close_start_tag();
  if (!has_children_.empty()) {
    has_children_.back() = true;
    new_line(has_children_.size());
  }
  out_ += '<';
  out_ += name;
  tag_written();
  has_children_.push_back(false);
  start_tag_open_ = true;
  ++elements_;
  max_depth_ = std::max<std::uint64_t>(max_depth_, has_children_.size());
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
  if (!start_tag_open_) {
    fail(kMisusedWriter);
    return;
  }
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  append_escaped(value, true);
  out_ += '"';
}

void XmlWriter::text(std::string_view value) {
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
    out_ += "/>";
    start_tag_open_ = false;
    return;
  }
  if (had_children) new_line(has_children_.size());
  out_ += "</";
  out_ += name;
  out_ += '>';
  tag_written();
}

void XmlWriter::text_element(std::string_view name, std::string_view value) {
  start(name);
  text(value);
  end(name);
}

bool XmlWriter::append_escaped(std::string_view value, bool in_attribute) {
  if (!is_valid_utf8(value) || !is_xml_text(value)) {
    fail(kCharacterNotAllowed);
    return false;
  }
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const std::string_view replacement = escape_of(c, in_attribute);
    if (replacement.empty()) continue;
    out_.append(value, plain_from, i - plain_from);
    out_ += replacement;
    plain_from = i + 1;
  }
  out_.append(value, plain_from, value.size() - plain_from);
  return true;
}

void XmlWriter::fail(std::string_view message) {
  if (!failure_) failure_ = message;
}

Result<std::string, InvoiceXmlError> XmlWriter::finish() && {
  if (!failure_ && !has_children_.empty()) fail(kMisusedWriter);
  if (failure_) return Err(writer_error(*failure_));
  // Bounded by what the loader takes once signing has added its structures, so that the
  // document can still be signed, and the signed document hashed and read back.
  const SignatureRoom& room = signature_room();
  if (out_.size() + room.bytes > kMaxDocumentBytes) return Err(writer_error(kOutputTooLong));
  const std::string_view bound = elements_ + room.elements > kMaxElements                   ? kLimitElements
                                 : std::max(max_depth_, room.depth) > kMaxDepth             ? kLimitDepth
                                 : elements_ + text_nodes_ + room.nodes > kMaxDomNodes      ? kLimitDomNodes
                                                                                            : std::string_view();
  if (!bound.empty()) return Err(writer_error(XmlError::limit(bound).to_string()));
  return std::move(out_);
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
  if (scheme_agency_id) out.attribute("schemeAgencyID", *scheme_agency_id);
  out.text(id);
  out.end("cbc:ID");
}

}  // namespace zerqana::xml
