// The decimal guard's rule and messages.
#include "invoice/validation/decimal_guard.h"

#include <stdexcept>
#include <utility>

#include "utf8.h"

namespace zerqana::validation {
namespace {

// Only the four XML white-space characters count, so a no-break space at either end stays in the
// text and fails the decimal check.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What a frame's text buffer may keep between elements; amounts are a few dozen bytes.
constexpr std::size_t kKeptTextBytes = 4'096;

// Only the ends are trimmed; white space inside the text stays and makes is_decimal_lexical reject
// it.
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
  // "5", "5.", ".5" and "-0.50" pass; an empty text, a lone sign or a lone point has no digit and
  // fails.
  return i == text.size() && (int_digits > 0 || frac_digits > 0);
}

void DecimalGuard::reset() {
  depth_ = 0;
  diagnostics_.clear();
}

void DecimalGuard::after_element(const ElementStart& start) {
  // Frames are reused: a new one is added only when the depth reaches the deepest level seen so
  // far, which is why the reused frame's old text is cleared next.
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& frame = frames_[depth_++];
  frame.text.clear();
  bool nil = start.xsi_nil.has_value() && xsi_nil_is_true(*start.xsi_nil);
  frame.guarded = start.decimal_typed && !nil;
  frame.namespace_uri = frame.guarded ? start.namespace_uri : std::u16string_view();
  frame.local_name = frame.guarded ? start.local_name : std::u16string_view();
  // This diagnostic does not depend on xsi:nil: it is recorded for a decimal-typed element even
  // when its content is not checked.
  if (start.decimal_typed && start.xsi_type_found && start.declared_type_admits_decimal &&
      !*start.declared_type_admits_decimal) {
    diagnostics_.emplace_back(kXsiTypeNotDerived);
  }
}

void DecimalGuard::characters(std::u16string_view text) {
  if (collecting()) append_utf16_as_utf8(frames_[depth_ - 1].text, text);
}

void DecimalGuard::after_end_element() {
  if (depth_ == 0) throw std::logic_error("decimal guard: element end without an open frame");
  // The check runs at the end, once every character event has been appended: " 12.50 " passes
  // after trimming, while "1e3" adds "{namespace}local: invalid xs:decimal lexical value".
  Frame& frame = frames_[--depth_];
  if (frame.guarded && !is_decimal_lexical(strip_xml_space(frame.text))) {
    std::string message = "{";
    append_utf16_as_utf8(message, frame.namespace_uri);
    message += '}';
    append_utf16_as_utf8(message, frame.local_name);
    message += kInvalidDecimalSuffix;
    diagnostics_.push_back(std::move(message));
  }
  // An outsized content is not kept for the rest of the thread's life.
  if (frame.text.capacity() > kKeptTextBytes) std::string().swap(frame.text);
}

}  // namespace zerqana::validation
