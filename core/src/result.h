// Result<T, E>: a value or an error, the way every core module reports failure.
//
// Errors inside the core are values; exceptions only signal broken invariants and are
// turned into the internal-failure code at the C boundary. Result is a thin wrapper over
// std::variant with the accessors the code base uses:
//
//   Result<Decimal, DecimalError> r = Decimal::parse(text);
//   if (!r) return Err(r.error());
//   Decimal d = *r;
//
// or, with the early-return pair below that the core and the C layer share:
//
//   ZQ_ASSIGN_OR_RETURN(Decimal d, Decimal::parse(text));
//   ZQ_TRY(check(d));
//
// Thread safety: a Result is a plain value.
#pragma once

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace zerqana {

// Wraps an error so that it converts into any Result with a compatible error type.
template <class E>
struct Err {
  E error;
  explicit Err(E e) : error(std::move(e)) {}
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <class E2, class = std::enable_if_t<std::is_constructible_v<E, E2>>>
  Result(Err<E2> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}  // NOLINT

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { check_ok(); return std::get<0>(v_); }
  const T& value() const& { check_ok(); return std::get<0>(v_); }
  T&& value() && { check_ok(); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { check_err(); return std::get<1>(v_); }
  const E& error() const& { check_err(); return std::get<1>(v_); }
  E&& error() && { check_err(); return std::get<1>(std::move(v_)); }

 private:
  void check_ok() const { if (!ok()) throw std::logic_error("Result: value() on an error"); }
  void check_err() const { if (ok()) throw std::logic_error("Result: error() on a value"); }
  std::variant<T, E> v_;
};

// Result without a value: success, or an error.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class E2, class = std::enable_if_t<std::is_constructible_v<E, E2>>>
  Result(Err<E2> e) : err_(E(std::move(e.error))) {}  // NOLINT: implicit by design

  bool ok() const noexcept { return !err_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }
  E& error() & { check_err(); return *err_; }
  const E& error() const& { check_err(); return *err_; }
  E&& error() && { check_err(); return std::move(*err_); }

 private:
  void check_err() const { if (ok()) throw std::logic_error("Result: error() on success"); }
  std::optional<E> err_;
};

}  // namespace zerqana

// Early return of the error of a Result (the enclosing function's Result must accept it).
#define ZQ_TRY(expr)                                                       \
  do {                                                                     \
    auto&& zq_try_result_ = (expr);                                        \
    if (!zq_try_result_) return ::zerqana::Err(std::move(zq_try_result_).error()); \
  } while (false)

// `ZQ_ASSIGN_OR_RETURN(auto name, f());` declares `name` from the value of a Result, or
// returns its error from the enclosing function. `lhs` may also name an existing variable.
#define ZQ_ASSIGN_OR_RETURN(lhs, expr) ZQ_ASSIGN_OR_RETURN_IMPL_(ZQ_CONCAT_(zq_result_, __LINE__), lhs, expr)
#define ZQ_ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr)          \
  auto tmp = (expr);                                       \
  if (!tmp) return ::zerqana::Err(std::move(tmp).error()); \
  lhs = std::move(tmp).value()
#define ZQ_CONCAT_(a, b) ZQ_CONCAT_IMPL_(a, b)
#define ZQ_CONCAT_IMPL_(a, b) a##b
