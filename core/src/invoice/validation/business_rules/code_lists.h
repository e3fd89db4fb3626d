// Code lists of the rules and the one membership test they share.
//
// A code list is one constant text: every code preceded by one space, and one more space
// after the last. `listed` looks for the normalised value with a space on each side, so it
// compares whole codes while staying a plain substring search, exactly as the rules
// define membership (a set would not reproduce lists with fused codes).
//
// Every family's lists live here, in one place, so that they can be compared with the
// authority's rule files (kRuleCodeLists); each family names the ones it reads.
//
// Thread safety: constants and a pure function.
#pragma once

#include <array>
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

// ---- The EN 16931 code-list checks (family 10).
// UNTDID 1001, the invoice related codes.
inline constexpr std::string_view kInvoiceTypeCodes =
    " 80 82 84 130 202 203 204 211 295 325 326 380 381 383 384 385 386 387 388 389 390 393 394"
    " 395 456 457 527 575 623 633 751 780 935 ";
static_assert(code_count(kInvoiceTypeCodes) == 33 && kInvoiceTypeCodes.size() == 130);
// UNTDID 1001, the credit note related codes.
inline constexpr std::string_view kCreditNoteTypeCodes = " 81 83 261 262 296 308 396 420 458 532 ";
static_assert(code_count(kCreditNoteTypeCodes) == 10 && kCreditNoteTypeCodes.size() == 39);
// ISO 3166-1 alpha-2, with 1A (Kosovo) and XI (Northern Ireland).
inline constexpr std::string_view kCountryCodes =
    " 1A AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO"
    " BQ BR BS BT BV BW BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK"
    " DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR"
    " GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI KM"
    " KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP"
    " MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL"
    " PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST"
    " SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG"
    " VI VN VU WF WS XI YE YT ZA ZM ZW ";
static_assert(code_count(kCountryCodes) == 251 && kCountryCodes.size() == 754);
// UNCL 4461.
inline constexpr std::string_view kPaymentMeansCodes =
    " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33"
    " 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63"
    " 64 65 66 67 68 69 70 74 75 76 77 78 91 92 93 94 95 96 97 ZZZ ";
static_assert(code_count(kPaymentMeansCodes) == 83 && kPaymentMeansCodes.size() == 242);
// UNCL 5305, the subset of the rules.
inline constexpr std::string_view kTaxCategoryCodes = " AE L M E S Z G O K B ";
static_assert(code_count(kTaxCategoryCodes) == 10 && kTaxCategoryCodes.size() == 22);

// ---- The KSA buyer checks (family 12).
// UNTDID 4461 payment means codes accepted by the authority (69 and 71 to 73 are not).
inline constexpr std::string_view kKsaPaymentMeansCodes =
    " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32"
    " 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61"
    " 62 63 64 65 66 67 68 70 74 75 76 77 78 91 92 93 94 95 96 97 ZZZ ";
static_assert(kKsaPaymentMeansCodes.size() == 239);
static_assert(code_count(kKsaPaymentMeansCodes) == 82);
// Reason codes that make the buyer name mandatory on a simplified invoice, tested as a
// substring of the whole text (so parts of a code count as listed, as in the
// authority's validator).
inline constexpr std::string_view kNamedBuyerReasons = " VATEX-SA-HEA VATEX-SA-EDU ";

// ---- The KSA exemption checks (family 16).
// The category codes a VAT category may carry, tested as a substring of the whole text.
inline constexpr std::string_view kKsaCategoryCodes = " S Z E O ";
static_assert(kKsaCategoryCodes.size() == 9);
// Attachment MIME types accepted by the authority.
inline constexpr std::string_view kMimeCodes =
    " text/csv text/plain application/pdf image/png image/jpeg image/tiff application/acad"
    " application/dwg drawing/dwg application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
    " application/vnd.oasis.opendocument.spreadsheet ";
static_assert(kMimeCodes.size() == 227);
static_assert(code_count(kMimeCodes) == 11);
// Exemption and exception reason codes by category.
inline constexpr std::string_view kExemptReasons = " VATEX-SA-29 VATEX-SA-29-7 VATEX-SA-30 ";
static_assert(kExemptReasons.size() == 39);
static_assert(code_count(kExemptReasons) == 3);
inline constexpr std::string_view kOutOfScopeReasons = " VATEX-SA-OOS ";
static_assert(kOutOfScopeReasons.size() == 14);
static_assert(code_count(kOutOfScopeReasons) == 1);
// Zero-rate reasons of a prepayment category.
inline constexpr std::string_view kZeroReasonsShort =
    " VATEX-SA-32 VATEX-SA-33 VATEX-SA-34-1 VATEX-SA-34-2 VATEX-SA-34-3 VATEX-SA-34-4"
    " VATEX-SA-34-5 VATEX-SA-35 VATEX-SA-36 VATEX-SA-EDU VATEX-SA-HEA VATEX-SA-MLTRY"
    " VATEX-SA-DIPLOMAT VATEX-SA-DUTYFREE ";
static_assert(kZeroReasonsShort.size() == 196);
static_assert(code_count(kZeroReasonsShort) == 14);
// Zero-rate reasons of a document category: the prepayment ones and two more.
inline constexpr std::string_view kZeroReasonsLong =
    " VATEX-SA-32 VATEX-SA-33 VATEX-SA-34-1 VATEX-SA-34-2 VATEX-SA-34-3 VATEX-SA-34-4"
    " VATEX-SA-34-5 VATEX-SA-35 VATEX-SA-36 VATEX-SA-EDU VATEX-SA-HEA VATEX-SA-MLTRY"
    " VATEX-SA-DIPLOMAT VATEX-SA-DUTYFREE VATEX-SA-ROYALDECREE VATEX-SA-32(bis) ";
static_assert(kZeroReasonsLong.size() == 234);
static_assert(code_count(kZeroReasonsLong) == 16);
static_assert(kZeroReasonsLong.substr(0, kZeroReasonsShort.size()) == kZeroReasonsShort);

// ---- The KSA common checks.
// UNTDID 7161.
inline constexpr std::string_view kChargeReasons =
    " AA AAA AAC AAD AAE AAF AAH AAI AAS AAT AAV AAY AAZ ABA ABB ABC ABD ABF ABK ABL ABN "
    "ABR ABS ABT ABU ACF ACG ACH ACI ACJ ACK ACL ACM ACS ADC ADE ADJ ADK ADL ADM ADN ADO "
    "ADP ADQ ADR ADT ADW ADY ADZ AEA AEB AEC AED AEF AEH AEI AEJ AEK AEL AEM AEN AEO AEP "
    "AES AET AEU AEV AEW AEX AEY AEZ AJ AU CA CAB CAD CAE CAF CAI CAJ CAK CAL CAM CAN CAO"
    " CAPCAQ CAR CAS CAT CAU CAV CAW CD CG CS CT DAB DAD DL EG EP ER FAA FAB FAC FC FH FI"
    " GAA HAA HD HH IAA AB ID IF IR IS KO L1 LA LAA LAB LF MAE MI ML NAA OA PA PAA PC PL "
    "RAB RAC RAD RAF RE RF RH RV SA SAA SAD SAE SAI SG SH SM SU TAB AC TT TV V1 V2 WH XAA"
    " YY ZZZ ";
static_assert(kChargeReasons.size() == 596 && code_count(kChargeReasons) == 160);

// ---- The KSA field checks.
// The KSA subset of UNTDID 1001. It ends with two spaces, so an empty type code is found
// in it: the rule accepts an empty code (another rule asks for one to be present).
inline constexpr std::string_view kKsaInvoiceTypes = " 388 383 381 386  ";
static_assert(kKsaInvoiceTypes.size() == 18);

// ---- The KSA party identification checks. Searched as plain substrings, as the rules do:
// "SAG OTH" is a seller scheme, "T I" (across NAT and IQA) a buyer scheme.
inline constexpr std::string_view kSellerSchemeText = "CRN MOM MLS SAG OTH 700";
static_assert(kSellerSchemeText.size() == 23);
inline constexpr std::string_view kBuyerSchemeText = "TIN NAT IQA PAS CRN MOM MLS 700 SAG GCC OTH";
static_assert(kBuyerSchemeText.size() == 43);
// The same schemes as the rules' sequences of whole codes (the identifier format checks).
inline constexpr std::array<std::string_view, 6> kSellerSchemes = {"CRN", "MOM", "MLS", "700", "SAG", "OTH"};
inline constexpr std::array<std::string_view, 11> kBuyerSchemes = {"TIN", "CRN", "MOM", "MLS", "700", "SAG",
                                                                   "NAT", "GCC", "IQA", "OTH", "PAS"};

// Every list above and the ISO 4217 list, with the codes of the rules that test membership
// in it, separated by spaces. The tests compare each list with the one the authority's
// rule files write for these rules; a new list belongs here.
struct RuleCodeList {
  std::string_view name;
  std::string_view rules;
  std::string_view codes;
};

inline constexpr RuleCodeList kRuleCodeLists[] = {
    {"kIso4217", "BR-CL-03 BR-CL-04 BR-CL-05 BR-KSA-CL-01", kIso4217},
    {"kInvoiceTypeCodes", "BR-CL-01", kInvoiceTypeCodes},
    {"kCreditNoteTypeCodes", "BR-CL-01", kCreditNoteTypeCodes},
    {"kCountryCodes", "BR-CL-14", kCountryCodes},
    {"kPaymentMeansCodes", "BR-CL-16", kPaymentMeansCodes},
    {"kTaxCategoryCodes", "BR-CL-18", kTaxCategoryCodes},
    {"kKsaPaymentMeansCodes", "BR-KSA-16", kKsaPaymentMeansCodes},
    {"kNamedBuyerReasons", "BR-KSA-25", kNamedBuyerReasons},
    {"kKsaCategoryCodes", "BR-KSA-18", kKsaCategoryCodes},
    {"kMimeCodes", "BR-KSA-CL-03", kMimeCodes},
    {"kExemptReasons", "BR-KSA-CL-04 BR-KSA-CL-07", kExemptReasons},
    {"kOutOfScopeReasons", "BR-KSA-CL-04 BR-KSA-CL-07", kOutOfScopeReasons},
    {"kZeroReasonsShort", "BR-KSA-CL-07", kZeroReasonsShort},
    {"kZeroReasonsLong", "BR-KSA-CL-04", kZeroReasonsLong},
    {"kChargeReasons", "BR-KSA-CL-06", kChargeReasons},
    {"kKsaInvoiceTypes", "BR-KSA-05", kKsaInvoiceTypes},
    {"kSellerSchemeText", "BR-KSA-08", kSellerSchemeText},
    {"kBuyerSchemeText", "BR-KSA-14", kBuyerSchemeText},
};

}  // namespace zerqana::rules::code_lists
