// The decimal guard's rule and messages.
#include "invoice/validation/decimal_guard.h"

#include <stdexcept>
#include <utility>

#include "utf8.h"

namespace zerqana::validation {
namespace {

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What a frame's text buffer may keep between elements; amounts are a few dozen bytes.
constexpr std::size_t kKeptTextBytes = 4'096;

std::string_view strip_xml_space(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool xsi_nil_is_true(std::u16string_view value) { return value == u"true" || value == u"1"; }

bool is_decimal_lexical(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t int_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++frac_digits;
  }
  return i == text.size() && (int_digits > 0 || frac_digits > 0);
}

void DecimalGuard::reset() {
  depth_ = 0;
  diagnostics_.clear();
}

void DecimalGuard::after_element(const ElementStart& start) {
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& frame = frames_[depth_++];
  frame.name.clear();
  frame.text.clear();
  bool nil = start.xsi_nil.has_value() && xsi_nil_is_true(*start.xsi_nil);
  frame.guarded = start.decimal_typed && !nil;
  if (frame.guarded) {
    frame.name += '{';
    append_utf16_as_utf8(frame.name, start.namespace_uri);
    frame.name += '}';
    append_utf16_as_utf8(frame.name, start.local_name);
  }
  if (start.decimal_typed && start.xsi_type_found && start.declared_type_admits_decimal &&
      !*start.declared_type_admits_decimal) {
    diagnostics_.emplace_back(kXsiTypeNotDerived);
  }
}

void DecimalGuard::characters(std::string_view text) {
  if (collecting()) frames_[depth_ - 1].text.append(text);
}

void DecimalGuard::after_end_element() {
  if (depth_ == 0) throw std::logic_error("decimal guard: element end without an open frame");
  Frame& frame = frames_[--depth_];
  if (frame.guarded && !is_decimal_lexical(strip_xml_space(frame.text))) {
    diagnostics_.push_back(frame.name + std::string(kInvalidDecimalSuffix));
  }
  // An outsized content is not kept for the rest of the thread's life.
  if (frame.text.capacity() > kKeptTextBytes) std::string().swap(frame.text);
}

}  // namespace zerqana::validation
