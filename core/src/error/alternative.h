// Helpers shared by the error types: each error type is a std::variant of small records,
// one per variant of the error, and is implicitly constructible from each record.
//
// Thread safety: compile-time helpers only.
#pragma once

#include <type_traits>
#include <variant>

namespace zerqana::detail {

// True when T is exactly one of the alternatives of the variant V.
template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, class... Ts>
struct is_alternative<T, std::variant<Ts...>> : std::disjunction<std::is_same<T, Ts>...> {};

template <class T, class V>
concept Alternative = is_alternative<std::remove_cvref_t<T>, V>::value;

}  // namespace zerqana::detail
