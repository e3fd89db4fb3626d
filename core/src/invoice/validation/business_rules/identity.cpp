// Family 7, identity checks: 20 rows of stage ksa on the seller and buyer identifiers
// and their scheme IDs, the seller address fields, VAT registration numbers and the buyer's
// contact.
//
// Several rows read one value of the whole document at every context (the buyer's
// additional street, the seller's and buyer's VAT numbers, the buyer's telephone, contact
// name and note). Their answers are kept in the run's memo, so a document with many
// contexts pays for each read once.
#include <array>
#include <string>
#include <string_view>

#include "invoice/validation/business_rules/code_lists.h"
#include "invoice/validation/business_rules/contexts.h"
#include "invoice/validation/business_rules/facts.h"
#include "invoice/validation/business_rules/family.h"
#include "invoice/validation/business_rules/field_checks.h"
#include "invoice/validation/business_rules/rule_text.h"
#include "invoice/validation/business_rules/structural.h"

namespace zerqana::rules::families {
namespace {

namespace ns = zerqana::xml::ns;

using code_lists::kBuyerSchemes;
using code_lists::kSellerSchemes;
// Searched as a plain substring, as the rule does: "T I" (across NAT and IQA) is found.
using code_lists::kBuyerSchemeText;

// Runs of digits too regular to be a real identifier.
constexpr std::array<std::string_view, 16> kPredictableValues = {
    "01234567", "12345678", "23456789", "76543210", "87654321", "98765432", "00000000", "11111111",
    "22222222", "33333333", "44444444", "55555555", "66666666", "77777777", "88888888", "99999999"};

// Limits in characters as counted by optional_length, not bytes: kMaxStreet for the seller
// StreetName (sub 8), kMaxAddressField for city and additional street (subs 10 to 12),
// kMaxContactField for the buyer contact name and note (subs 18, 19).
constexpr std::size_t kMaxStreet = 1000;
constexpr std::size_t kMaxAddressField = 127;
constexpr std::size_t kMaxContactField = 1000;

// Read relative to a supplier or customer party context in subs 0 to 3; the other arrays are read
// from the root by all_path or below a context by path.
constexpr QName kPartyIds[] = {{ns::kCac, "Party"}, {ns::kCac, "PartyIdentification"}, {ns::kCbc, "ID"}};
constexpr QName kSellerAddress[] = {
    {ns::kCac, "AccountingSupplierParty"}, {ns::kCac, "Party"}, {ns::kCac, "PostalAddress"}};
constexpr QName kSellerParty[] = {{ns::kCac, "AccountingSupplierParty"}, {ns::kCac, "Party"}};
// Contexts of subs 17 to 19, but their passes read document-wide paths, so every contact gets the
// same memoized answer.
constexpr QName kBuyerContact[] = {
    {ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"}, {ns::kCac, "Contact"}};
constexpr QName kBuyerTelephone[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"},
                                     {ns::kCac, "Contact"}, {ns::kCbc, "Telephone"}};
constexpr QName kBuyerContactName[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"},
                                       {ns::kCac, "Contact"}, {ns::kCbc, "Name"}};
constexpr QName kBuyerContactNote[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"},
                                       {ns::kCac, "Contact"}, {ns::kCbc, "Note"}};
constexpr QName kBuyerAdditionalStreet[] = {{ns::kCac, "AccountingCustomerParty"}, {ns::kCac, "Party"},
                                            {ns::kCac, "PostalAddress"}, {ns::kCbc, "AdditionalStreetName"}};
constexpr QName kCountryCode[] = {{ns::kCac, "Country"}, {ns::kCbc, "IdentificationCode"}};
constexpr QName kBuildingNumber[] = {{ns::kCac, "PostalAddress"}, {ns::kCbc, "BuildingNumber"}};

// The answers of the rows that read the whole document, once per run.
struct IdentityMemo {
  // Each field is filled by the first get in a run with its lambda and reused at later contexts;
  // the subs noted beside them are the only readers.
  Lazy<bool> buyer_additional_street;  // sub 10
  Lazy<bool> seller_vat_number;        // sub 15
  Lazy<bool> buyer_vat_number;         // sub 16
  Lazy<bool> buyer_telephone;          // sub 17
  Lazy<bool> buyer_contact_name;       // sub 18
  Lazy<bool> buyer_contact_note;       // sub 19
};

template <std::size_t N>
bool in_table(const std::array<std::string_view, N>& table, std::string_view value) {
  for (std::string_view entry : table) {
    if (entry == value) return true;
  }
  return false;
}

// An exact comparison, so callers normalize and upper-case the scheme before asking.
bool in_scheme_table(bool seller, std::string_view scheme) {
  return seller ? in_table(kSellerSchemes, scheme) : in_table(kBuyerSchemes, scheme);
}

// 15 ASCII digits, the first and the last "3".
bool is_vat_number(std::string_view text) {
  // ascii_digits checks the size first, so front and back never see empty text; "300000000000003"
  // passes, "300000000000002" fails on its last digit.
  return fields::ascii_digits(text, 15) && text.front() == '3' && text.back() == '3';
}

// 10 ASCII digits, the first being `first` (any digit when 0).
bool is_ten_digits(std::string_view text, char first) {
  // `first` is compared as a char, so 0 means the null character, not '0': ("7001234567", '7')
  // passes, and with 0 any leading digit does.
  return fields::ascii_digits(text, 10) && (first == 0 || text.front() == first);
}

// Only a value that digits::DIGITS matches is tested; then any of the runs found anywhere counts,
// so "9912345678" is predictable through "12345678".
bool is_predictable(std::string_view value) {
  if (!digits::DIGITS.matches(value)) return false;
  for (std::string_view run : kPredictableValues) {
    if (value.find(run) != std::string_view::npos) return true;
  }
  return false;
}

// A starting "0" or "+", then 4 to 15 ASCII digits; absent or empty passes.
RuleResult<bool> telephone_passes(const XmlView& view) {
  // Read from the root, so one Telephone anywhere under the buyer contact decides; two make
  // MultipleValues and end the run.
  ZQ_ASSIGN_OR_RETURN(std::string_view phone, fields::text_or_empty(view, view.all_path(kBuyerTelephone)));
  const std::string_view text = phone;
  if (text.empty()) return true;
  if (text.front() != '0' && text.front() != '+') return false;
  // The leading sign is not counted: "+966501234567" leaves 12 digits and passes, "0123" leaves 3
  // and fails.
  const std::string_view rest = text.substr(1);
  if (rest.size() < 4 || rest.size() > 15) return false;
  for (char c : rest) {
    if (!fields::is_ascii_digit(c)) return false;
  }
  return true;
}

// Seller passes false (absent fails), buyer true (absent or empty passes); a present value must be
// a VAT number, and two values make MultipleValues.
RuleResult<bool> vat_number_passes(const XmlView& view, QNamePath path, bool absent_passes) {
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> number, view.singleton_text(view.all_path(path)));
  if (!number.has_value()) return absent_passes;
  if (absent_passes && (number)->empty()) return true;
  return is_vat_number(*number);
}

ContextList all_parties(const XmlView& view) {
  // Supplier parties come first, then customer parties, so findings follow that order.
  return joined(view.all(qname(ns::kCac, "AccountingSupplierParty")), view.all(qname(ns::kCac, "AccountingCustomerParty")));
}

RuleResult<ContextList> contexts(Facts& facts, const RuleCheck& check) {
  const XmlView& view = facts.view();
  switch (check.sub) {
    case 0:
    case 1:
    case 2:
    case 3: return all_parties(view);
    case 4:
    case 5:
    case 6:
    case 7: return view.all_path(fields::kBuyerIds);
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13: return view.all_path(kSellerAddress);
    case 14: return view.all_path(kSellerParty);
    // Without a seller CompanyID the row has no contexts and is never evaluated; otherwise each
    // seller TaxScheme with an ID whose raw text is exactly "VAT" is a context.
    case 15: {
      if (view.all_path(fields::kSellerCompanyId).empty()) return ContextList{};
      ContextList out;
      for (ElementIndex scheme : view.all_path(fields::kSellerTaxScheme)) {
        for (ElementIndex id : view.children(scheme, qname(ns::kCbc, "ID"))) {
          if (view.element(id).text == "VAT") {
            out.push_back(scheme);
            // Stops at the first match, so a scheme with two VAT IDs is evaluated once.
            break;
          }
        }
      }
      return out;
    }
    // The contexts are buyer CompanyIDs, yet passes reads the document's buyer number, not the
    // context.
    case 16: return view.all_path(fields::kBuyerCompanyId);
    case 17:
    case 18:
    case 19: return view.all_path(kBuyerContact);
    default: return ContextList{};
  }
}

// Subs 0 to 3, at a seller or buyer party.
RuleResult<bool> party_passes(const XmlView& view, std::uint8_t sub, ElementIndex party) {
  // Any context that is not a supplier party is judged against the buyer scheme table.
  const bool seller = view.is(party, qname(ns::kCac, "AccountingSupplierParty"));
  const ElementList ids = view.path(party, kPartyIds);
  // Sub 3 looks at every ID and raises no MultipleValues: it fails at the first ID whose
  // upper-cased scheme is known and whose normalized text is predictable.
  if (sub == 3) {
    for (ElementIndex id : ids) {
      const std::string scheme =
          text::upper(xml::normalize_space(view.attribute(id, "schemeID").value_or("")));
      if (in_scheme_table(seller, scheme) && is_predictable(xml::normalize_space(view.element(id).text))) {
        return false;
      }
    }
    return true;
  }
  // At most one ID may carry schemeID; two give MultipleValues.
  ZQ_ASSIGN_OR_RETURN(std::string_view raw, fields::single_attribute(view, ids, "schemeID"));
  const std::string scheme = xml::normalize_space(raw);
  // Fails only for a known scheme written with extra spaces: raw " CRN" normalizes to "CRN", which
  // differs from the raw text.
  if (sub == 2) {
    if (raw.empty()) return true;
    if (!in_scheme_table(seller, text::upper(scheme))) return true;
    return raw == scheme;
  }
  // Subs 0 and 1 apply only to a scheme of exactly "CRN" or "700"; any other scheme, or no ID,
  // passes.
  if (ids.empty() || scheme != (sub == 0 ? "CRN" : "700")) return true;
  ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> value, view.singleton_text(ids));
  // The raw text must be ten digits, and for sub 1 start with '7'; with several IDs singleton_text
  // answers MultipleValues first.
  return value.has_value() && is_ten_digits(*value, sub == 0 ? 0 : '7');
}

RuleResult<bool> passes(Facts& facts, const RuleCheck& check, std::size_t context) {
  const XmlView& view = facts.view();
  IdentityMemo& memo = facts.memo<IdentityMemo>();
  const auto scheme = [&] { return xml::normalize_space(view.attribute(context, "schemeID").value_or("")); };
  const auto children = [&](std::string_view name) { return view.children(context, ns::kCbc, name); };
  switch (check.sub) {
    case 0:
    case 1:
    case 2:
    case 3: return party_passes(view, check.sub, context);
    case 4: {
      const std::string s = scheme();
      // Needs at least three characters and a substring of the scheme text: "NAT" passes, "NA"
      // fails on length.
      return text::characters(s) >= 3 && kBuyerSchemeText.find(s) != std::string_view::npos;
    }
    case 5:
    case 6:
    case 7: {
      static constexpr std::string_view kSchemes[] = {"TIN", "NAT", "IQA"};
      static constexpr char kFirst[] = {'3', '1', '2'};
      // Subs 5, 6, 7 map to TIN with '3', NAT with '1' and IQA with '2'; an ID under another
      // scheme passes, so NAT "2234567890" fails but TIN "2234567890" fails too, and IQA
      // "2234567890" passes.
      const std::size_t which = check.sub - 5u;
      return scheme() != kSchemes[which] || is_ten_digits(view.element(context).text, kFirst[which]);
    }
    case 8: return fields::optional_length(view, children("StreetName"), 1, kMaxStreet);
    case 9:
      // The five children must exist, empty text allowed, and at least one
      // Country/IdentificationCode must follow the address.
      for (std::string_view name : {"StreetName", "BuildingNumber", "CityName", "PostalZone", "CitySubdivisionName"}) {
        if (!fields::has_child(view, context, ns::kCbc, name)) return false;
      }
      return !view.path(context, kCountryCode).empty();
    case 10:
      // The buyer's street, read from the root, is checked at every seller address context, hence
      // the memo.
      return memo.buyer_additional_street.get(
          [&] { return fields::optional_length(view, view.all_path(kBuyerAdditionalStreet), 0, kMaxAddressField); });
    case 11: return fields::optional_length(view, children("CityName"), 1, kMaxAddressField);
    case 12: return fields::optional_length(view, children("AdditionalStreetName"), 0, kMaxAddressField);
    case 13: {
      // A missing PostalZone fails; one must be exactly five ASCII digits, such as "12345".
      ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> zone, view.singleton_text(children("PostalZone")));
      return zone.has_value() && fields::ascii_digits(*zone, 5);
    }
    case 14: {
      // BuildingNumber is reached through PostalAddress below the seller party; "1234" passes,
      // "123" fails.
      ZQ_ASSIGN_OR_RETURN(std::optional<std::string_view> number,
                          view.singleton_text(view.path(context, kBuildingNumber)));
      return number.has_value() && fields::ascii_digits(*number, 4);
    }
    case 15:
      return memo.seller_vat_number.get([&] { return vat_number_passes(view, fields::kSellerCompanyId, false); });
    case 16:
      return memo.buyer_vat_number.get([&] { return vat_number_passes(view, fields::kBuyerCompanyId, true); });
    case 17: return memo.buyer_telephone.get([&] { return telephone_passes(view); });
    case 18:
      return memo.buyer_contact_name.get(
          [&] { return fields::optional_length(view, view.all_path(kBuyerContactName), 0, kMaxContactField); });
    case 19:
      return memo.buyer_contact_note.get(
          [&] { return fields::optional_length(view, view.all_path(kBuyerContactNote), 0, kMaxContactField); });
    default: return true;
  }
}

}  // namespace

// No repeats function, so each context list is evaluated once.
const Family kIdentity{&contexts, &passes};

}  // namespace zerqana::rules::families
