// Code lists of the rules and the one membership test they share.
//
// A code list is one constant text: every code preceded by one space, and one more space
// after the last. `listed` looks for the normalised value with a space on each side, so it
// compares whole codes while staying a plain substring search, exactly as the rules
// define membership (a set would not reproduce lists with fused codes).
//
// The families keep their own lists in their own files; the ISO 4217 currency list lives
// here because two families read it (the code-list checks and the KSA currency checks).
//
// Thread safety: constants and a pure function.
#pragma once

#include <cstddef>
#include <string_view>

namespace zerqana::rules::code_lists {

// True when the value, with XML white space normalised, holds no space and occurs in
// `list` between two spaces. An empty value is listed only in a list with two adjacent
// spaces.
bool listed(std::string_view list, std::string_view value);

// The 178 ISO 4217 alpha-3 currency codes of the rules (713 bytes). Not the invoice
// model's currency table: the rules have their own list and must keep it.
inline constexpr std::string_view kIso4217 =
    " AED AFN ALL AMD ANG AOA ARS AUD AWG AZN BAM BBD BDT BGN BHD BIF BMD BND BOB BOV BRL BSD"
    " BTN BWP BYN BZD CAD CDF CHE CHF CHW CLF CLP CNY COP COU CRC CUC CUP CVE CZK DJF DKK DOP"
    " DZD EGP ERN ETB EUR FJD FKP GBP GEL GHS GIP GMD GNF GTQ GYD HKD HNL HRK HTG HUF IDR ILS"
    " INR IQD IRR ISK JMD JOD JPY KES KGS KHR KMF KPW KRW KWD KYD KZT LAK LBP LKR LRD LSL LYD"
    " MAD MDL MGA MKD MMK MNT MOP MRO MUR MVR MWK MXN MXV MYR MZN NAD NGN NIO NOK NPR NZD OMR"
    " PAB PEN PGK PHP PKR PLN PYG QAR RON RSD RUB RWF SAR SBD SCR SDG SEK SGD SHP SLL SOS SRD"
    " SSP STD SVC SYP SZL THB TJS TMT TND TOP TRY TTD TWD TZS UAH UGX USD USN UYI UYU UZS VEF"
    " VND VUV WST XAF XAG XAU XBA XBB XBC XBD XCD XDR XOF XPD XPF XPT XSU XTS XUA XXX YER ZAR"
    " ZMW ZWL ";

// Codes in a list text: its spaces less the final one.
constexpr std::size_t code_count(std::string_view list) {
  std::size_t spaces = 0;
  for (char c : list) spaces += c == ' ';
  return spaces == 0 ? 0 : spaces - 1;
}

static_assert(kIso4217.size() == 713);
static_assert(code_count(kIso4217) == 178);

}  // namespace zerqana::rules::code_lists
