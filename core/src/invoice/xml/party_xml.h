// Writer records of the seller and the buyer: <cac:AccountingSupplierParty> and
// <cac:AccountingCustomerParty>, and the records of a party's content (identification,
// postal address with its country, VAT scheme, legal entity).
//
// A party's children come in this order: the other identifier when present, the address,
// the VAT number when present (always for a seller), the name. An invoice without a buyer
// writes an empty, short-form <cac:Party/> for the customer.
//
// Thread safety: plain values holding references to the invoice being written.
#pragma once

#include <optional>
#include <string_view>

#include "invoice/country_code.h"
#include "invoice/party.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

// <cac:PartyIdentification><cbc:ID [schemeID]>value</cbc:ID></cac:PartyIdentification>
struct PartyIdentificationXml {
  const invoice::OtherId& other_id;
  void write(XmlWriter& out) const;
};

// <cac:Country><cbc:IdentificationCode>SA</cbc:IdentificationCode></cac:Country>
struct CountryXml {
  const invoice::CountryCode& country_code;
  void write(XmlWriter& out) const;
};

// <cac:PostalAddress>: street, additional street, building number, plot (additional
// number), district, city, postal zone, country; optional fields only when present.
struct AddressXml {
  const invoice::Address& address;
  void write(XmlWriter& out) const;
};

// <cac:PartyTaxScheme><cbc:CompanyID>vat</cbc:CompanyID><cac:TaxScheme>...</cac:PartyTaxScheme>
struct VatSchemeXml {
  std::string_view vat_id;
  void write(XmlWriter& out) const;
};

// <cac:PartyLegalEntity><cbc:RegistrationName>name</cbc:RegistrationName></cac:PartyLegalEntity>
struct PartyLegalEntityXml {
  std::string_view name;
  void write(XmlWriter& out) const;
};

struct AccountingSupplierPartyXml {
  const invoice::Seller& seller;
  void write(XmlWriter& out) const;
};

struct AccountingCustomerPartyXml {
  const std::optional<invoice::Buyer>& buyer;
  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
