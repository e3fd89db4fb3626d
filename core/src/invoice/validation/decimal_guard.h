// DecimalGuard: the schema stage's own check of decimal content.
//
// The built-in schema set serves the four CCTS numeric types (AmountType, MeasureType,
// NumericType, QuantityType) with a string base, so the validator accepts any content
// for amounts, quantities, measures, percentages and rates. The guard watches the
// element events of one validation run and checks, for every element whose type is or
// derives from one of those four (and is not nil), that its content is an xs:decimal
// lexical form. The validator side (schema_adapter.cpp) works out the type facts and
// hands them over in `ElementStart`; the guard owns the rule and the messages. Names and
// text come in the validator's own UTF-16; a name is turned into UTF-8 only when a
// message names it, so the guard keeps the views it is given until the element ends.
//
// Thread safety: one guard per validation run, used by one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zerqana::validation {

// What the validator knows of an element once it has taken in the element's start.
struct ElementStart {
  // The element's name; needed, and so given, only when the element is decimal-typed.
  // Both views must stay valid until the element ends (the validator's name pool and
  // declarations do).
  std::u16string_view namespace_uri;
  std::u16string_view local_name;
  // The element's type (after any xsi:type) is one of the four CCTS numeric types or
  // derives from one of them.
  bool decimal_typed = false;
  // The raw xsi:nil attribute value, if the element carries one.
  std::optional<std::u16string_view> xsi_nil;
  // An xsi:type attribute named a type that the schema set holds.
  bool xsi_type_found = false;
  // When the element has a declaration that names a type: whether that declared type is
  // decimal-typed, anyType or anySimpleType. Absent when there is no such declaration.
  std::optional<bool> declared_type_admits_decimal;
};

class DecimalGuard {
 public:
  // Forgets the run so far but keeps its buffers, so that a thread's guard allocates
  // nothing from one document to the next once they are large enough.
  void reset();
  void after_element(const ElementStart& start);
  // Whether character data would be kept now (the innermost open element is guarded).
  bool collecting() const { return depth_ != 0 && frames_[depth_ - 1].guarded; }
  // Character data of the innermost open element (entity references resolved).
  void characters(std::u16string_view text);
  // Throws std::logic_error when no element is open: the event order is broken.
  void after_end_element();

  const std::vector<std::string>& diagnostics() const { return diagnostics_; }
  std::vector<std::string> take_diagnostics() { return std::move(diagnostics_); }

 private:
  struct Frame {
    // The element's name, kept for guarded frames only.
    std::u16string_view namespace_uri;
    std::u16string_view local_name;
    std::string text;  // collected (as UTF-8) only while guarded
    bool guarded = false;
  };
  // The open elements are frames_[0, depth_); the frames above keep their capacity for
  // the next elements.
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::vector<std::string> diagnostics_;
};

// xsi:nil counts as true only for the exact texts "true" and "1" (no whitespace).
bool xsi_nil_is_true(std::u16string_view value);

// Optional sign, then digits with an optional point and more digits, or a point and at
// least one digit. No exponent, grouping, inner whitespace or non-ASCII digits.
bool is_decimal_lexical(std::string_view text);

inline constexpr std::string_view kInvalidDecimalSuffix = ": invalid xs:decimal lexical value";
inline constexpr std::string_view kXsiTypeNotDerived =
    "xsi:type is not derived from the original declared type";

}  // namespace zerqana::validation
