/*
 * Writes the seller and buyer party elements of a UBL invoice through an XmlWriter, each record
 * writing its own start and end tags in a fixed child order. Both role records call one shared
 * template, which nests the identification, address, VAT scheme and legal entity records; the
 * address in turn nests the country record. The records hold references or views into the invoice,
 * so the invoice must outlive the write. Each start is matched by its end within the same method,
 * so the writer's nesting stays balanced.
 */
#include "invoice/xml/party_xml.h"

#include <type_traits>

#include "invoice/xml/tax_total.h"

namespace zerqana::xml {
namespace {

void write_optional(XmlWriter& out, std::string_view name, const std::optional<std::string>& value) {
  if (value) out.text_element(name, *value);
}

// The content of <cac:Party> of either role.
template <class Role>
void write_party(XmlWriter& out, const invoice::Party<Role>& party) {
  out.start("cac:Party");
  if (party.other_id()) PartyIdentificationXml{*party.other_id()}.write(out);
  AddressXml{party.address()}.write(out);
  // The seller's VAT id is used directly, while the buyer's is tested and then dereferenced, so
  // only the buyer's is optional. The if constexpr keeps the branch that does not fit a role from
  // being compiled for it.
  if constexpr (std::is_same_v<Role, invoice::SellerRole>) {
    VatSchemeXml{party.vat_id().as_str()}.write(out);
  } else {
    if (party.vat_id()) VatSchemeXml{party.vat_id()->as_str()}.write(out);
  }
  PartyLegalEntityXml{party.name()}.write(out);
  out.end("cac:Party");
}

}  // namespace

void PartyIdentificationXml::write(XmlWriter& out) const {
  out.start("cac:PartyIdentification");
  out.start("cbc:ID");
  // The schemeID attribute has to follow start and come before text, because attributes belong to
  // the open tag.
  if (other_id.scheme) out.attribute("schemeID", *other_id.scheme);
  out.text(other_id.value);
  out.end("cbc:ID");
  out.end("cac:PartyIdentification");
}

void CountryXml::write(XmlWriter& out) const {
  out.start("cac:Country");
  out.text_element("cbc:IdentificationCode", country_code.alpha2());
  out.end("cac:Country");
}

void AddressXml::write(XmlWriter& out) const {
  out.start("cac:PostalAddress");
  out.text_element("cbc:StreetName", address.street);
  write_optional(out, "cbc:AdditionalStreetName", address.additional_street);
  out.text_element("cbc:BuildingNumber", address.building_number);
  write_optional(out, "cbc:PlotIdentification", address.additional_number);
  write_optional(out, "cbc:CitySubdivisionName", address.district);
  out.text_element("cbc:CityName", address.city);
  out.text_element("cbc:PostalZone", address.postal_code);
  CountryXml{address.country_code}.write(out);
  out.end("cac:PostalAddress");
}

void VatSchemeXml::write(XmlWriter& out) const {
  out.start("cac:PartyTaxScheme");
  out.text_element("cbc:CompanyID", vat_id);
  TaxSchemeXml{}.write(out);
  out.end("cac:PartyTaxScheme");
}

void PartyLegalEntityXml::write(XmlWriter& out) const {
  out.start("cac:PartyLegalEntity");
  out.text_element("cbc:RegistrationName", name);
  out.end("cac:PartyLegalEntity");
}

void AccountingSupplierPartyXml::write(XmlWriter& out) const {
  out.start("cac:AccountingSupplierParty");
  write_party(out, seller);
  out.end("cac:AccountingSupplierParty");
}

void AccountingCustomerPartyXml::write(XmlWriter& out) const {
  out.start("cac:AccountingCustomerParty");
  if (buyer) {
    write_party(out, *buyer);
  } else {
    // With no buyer, an empty cac:Party is still written, so the customer element always has its
    // one child.
    out.start("cac:Party");
    out.end("cac:Party");
  }
  out.end("cac:AccountingCustomerParty");
}

}  // namespace zerqana::xml
