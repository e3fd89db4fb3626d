// VariantError: the base of every error type that is one of several small records.
//
// An area's error type lists its records (one per way it can fail) in a struct, with
// `Value`, the std::variant of them, and derives from VariantError over that struct:
//
//   struct QrCodeErrorRecords {
//     struct MissingSellerName { ... };
//     struct Xml { std::string message; ... };
//     using Value = std::variant<MissingSellerName, Xml>;
//   };
//   class QrCodeError : public VariantError<QrCodeErrorRecords> {
//    public:
//     using VariantError::VariantError;
//     std::string to_string() const;  // and code(), details()
//   };
//
// The records stay reachable as `QrCodeError::Xml`; the error is implicitly made from any
// one of them, compares by value, and gives its variant number (`index`, the records'
// order, which the C codes and the details tables are indexed by), and `is<Record>()`
// tells whether it holds that record.
//
// `Overload` builds one visitor from one lambda per record.
//
// Thread safety: plain values; compile-time helpers.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace zerqana {
namespace detail {

// True when T is exactly one of the alternatives of the variant V.
template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::disjunction<std::is_same<T, Ts>...> {};

template <class T, class V>
concept Alternative = is_alternative<std::remove_cvref_t<T>, V>::value;

}  // namespace detail

template <class Records>
class VariantError : public Records {
 public:
  using Value = typename Records::Value;

  template <detail::Alternative<Value> V>
  VariantError(V&& record) : value_(std::forward<V>(record)) {}  // NOLINT: implicit by design

  const Value& value() const noexcept { return value_; }
  Value& value() noexcept { return value_; }
  // Variant number: the record's position in `Value`.
  std::size_t index() const noexcept { return value_.index(); }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value_); }
  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(value_); }

  friend bool operator==(const VariantError& a, const VariantError& b) { return a.value_ == b.value_; }

 protected:
  // For an error type that picks the record itself (the umbrella Error).
  explicit VariantError(Value value) : value_(std::move(value)) {}

  Value value_;
};

// Visitor helper: one lambda per alternative.
template <class... Fs>
struct Overload : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

}  // namespace zerqana
