// Internal to the error module: the C code and the JSON details of each wrapped error
// type, one pair per type, defined next to that type's display code. Error (error.cpp)
// dispatches to them; a type that wraps another (signing, reading) reuses them.
//
// Thread safety: pure functions.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "error/error.h"

namespace zerqana::faces {

std::uint32_t code(const config::EnvironmentParseError& e) noexcept;
std::uint32_t code(DecimalError e) noexcept;
std::uint32_t code(const csr::CsrError& e) noexcept;
std::uint32_t code(const InvoiceError& e) noexcept;
std::uint32_t code(const invoice::SigningError& e) noexcept;
std::uint32_t code(const invoice::QrCodeError& e) noexcept;
std::uint32_t code(const xml::InvoiceXmlError& e) noexcept;
std::uint32_t code(const xml::ParseError& e) noexcept;
std::uint32_t code(const validation::XmlValidationError& e) noexcept;
std::uint32_t code(const validation::ZatcaValidationError& e) noexcept;
std::uint32_t code(const api::ZatcaError& e) noexcept;

nlohmann::json details(const config::EnvironmentParseError& e);
nlohmann::json details(DecimalError e);
nlohmann::json details(const csr::CsrError& e);
nlohmann::json details(const InvoiceError& e);
nlohmann::json details(const invoice::SigningError& e);
nlohmann::json details(const invoice::QrCodeError& e);
nlohmann::json details(const xml::InvoiceXmlError& e);
nlohmann::json details(const xml::ParseError& e);
nlohmann::json details(const validation::XmlValidationError& e);
nlohmann::json details(const validation::ZatcaValidationError& e);
nlohmann::json details(const api::ZatcaError& e);

// Visitor helper: one lambda per alternative.
template <class... Fs>
struct Overload : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

}  // namespace zerqana::faces
