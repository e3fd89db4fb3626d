// The element names the rules ask for, known when the library is compiled.
//
// Each name a rule writes as a constant (a QName in a path, a name handed to the view's
// queries) has a fixed place in this list, found when the constant is compiled. A view
// notes, once per document, which of its own names each place holds; a query by such a
// constant then reads that note instead of hashing and comparing the name. A name missing
// here is still found, by hash, as any name asked for at run time: the list decides the
// cost of a query, never its answer.
//
// Thread safety: constant data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "invoice/xml/nav.h"

namespace zerqana::rules::known_names {

namespace ns = zerqana::xml::ns;

struct Name {
  std::string_view namespace_uri;
  std::string_view local_name;
};

inline constexpr Name kNames[] = {
    {ns::kCac, "AccountingCustomerParty"},
    {ns::kCac, "AccountingSupplierParty"},
    {ns::kCac, "AdditionalDocumentReference"},
    {ns::kCac, "AdditionalItemProperty"},
    {ns::kCac, "AllowanceCharge"},
    {ns::kCac, "Attachment"},
    {ns::kCac, "BillingReference"},
    {ns::kCac, "BuyersItemIdentification"},
    {ns::kCac, "ClassifiedTaxCategory"},
    {ns::kCac, "Contact"},
    {ns::kCac, "ContractDocumentReference"},
    {ns::kCac, "Country"},
    {ns::kCac, "CreditNoteLine"},
    {ns::kCac, "Delivery"},
    {ns::kCac, "DocumentReference"},
    {ns::kCac, "InvoiceDocumentReference"},
    {ns::kCac, "InvoiceLine"},
    {ns::kCac, "Item"},
    {ns::kCac, "LegalMonetaryTotal"},
    {ns::kCac, "OrderReference"},
    {ns::kCac, "Party"},
    {ns::kCac, "PartyIdentification"},
    {ns::kCac, "PartyLegalEntity"},
    {ns::kCac, "PartyTaxScheme"},
    {ns::kCac, "PayeeFinancialAccount"},
    {ns::kCac, "PaymentMeans"},
    {ns::kCac, "PostalAddress"},
    {ns::kCac, "Price"},
    {ns::kCac, "SellersItemIdentification"},
    {ns::kCac, "Signature"},
    {ns::kCac, "StandardItemIdentification"},
    {ns::kCac, "TaxCategory"},
    {ns::kCac, "TaxExchangeRate"},
    {ns::kCac, "TaxScheme"},
    {ns::kCac, "TaxSubtotal"},
    {ns::kCac, "TaxTotal"},
    {ns::kCbc, "ActualDeliveryDate"},
    {ns::kCbc, "AdditionalStreetName"},
    {ns::kCbc, "AllowanceChargeReason"},
    {ns::kCbc, "AllowanceChargeReasonCode"},
    {ns::kCbc, "AllowanceTotalAmount"},
    {ns::kCbc, "Amount"},
    {ns::kCbc, "BaseAmount"},
    {ns::kCbc, "BaseQuantity"},
    {ns::kCbc, "BuildingNumber"},
    {ns::kCbc, "CalculationRate"},
    {ns::kCbc, "ChargeIndicator"},
    {ns::kCbc, "ChargeTotalAmount"},
    {ns::kCbc, "CityName"},
    {ns::kCbc, "CitySubdivisionName"},
    {ns::kCbc, "CompanyID"},
    {ns::kCbc, "CountrySubentity"},
    {ns::kCbc, "CreditNoteTypeCode"},
    {ns::kCbc, "DocumentCurrencyCode"},
    {ns::kCbc, "DocumentTypeCode"},
    {ns::kCbc, "EmbeddedDocumentBinaryObject"},
    {ns::kCbc, "ID"},
    {ns::kCbc, "IdentificationCode"},
    {ns::kCbc, "InstructionNote"},
    {ns::kCbc, "InvoiceTypeCode"},
    {ns::kCbc, "InvoicedQuantity"},
    {ns::kCbc, "IssueDate"},
    {ns::kCbc, "IssueTime"},
    {ns::kCbc, "LatestDeliveryDate"},
    {ns::kCbc, "LineExtensionAmount"},
    {ns::kCbc, "MultiplierFactorNumeric"},
    {ns::kCbc, "Name"},
    {ns::kCbc, "Note"},
    {ns::kCbc, "PayableAmount"},
    {ns::kCbc, "PayableRoundingAmount"},
    {ns::kCbc, "PaymentMeansCode"},
    {ns::kCbc, "PaymentNote"},
    {ns::kCbc, "Percent"},
    {ns::kCbc, "PostalZone"},
    {ns::kCbc, "PrepaidAmount"},
    {ns::kCbc, "PriceAmount"},
    {ns::kCbc, "ProfileID"},
    {ns::kCbc, "RegistrationName"},
    {ns::kCbc, "RoundingAmount"},
    {ns::kCbc, "SignatureMethod"},
    {ns::kCbc, "SourceCurrencyCode"},
    {ns::kCbc, "StreetName"},
    {ns::kCbc, "TargetCurrencyCode"},
    {ns::kCbc, "TaxAmount"},
    {ns::kCbc, "TaxCurrencyCode"},
    {ns::kCbc, "TaxExclusiveAmount"},
    {ns::kCbc, "TaxExemptionReason"},
    {ns::kCbc, "TaxExemptionReasonCode"},
    {ns::kCbc, "TaxInclusiveAmount"},
    {ns::kCbc, "TaxableAmount"},
    {ns::kCbc, "Telephone"},
    {ns::kCbc, "UUID"},
    {ns::kCbc, "Value"},
    {ns::kExt, "ExtensionContent"},
    {ns::kExt, "UBLExtension"},
    {ns::kExt, "UBLExtensions"},
    {ns::kInvoice, "Invoice"},
    {ns::kSac, "SignatureInformation"},
    {ns::kSbc, "ReferencedSignatureID"},
    {ns::kSig, "UBLDocumentSignatures"},
};

inline constexpr std::size_t kCount = std::size(kNames);
// The place of a name not in the list.
inline constexpr std::uint16_t kNone = 0xFFFF;
static_assert(kCount < kNone);

// The place of the name, or kNone. A scan, meant for the compiler.
constexpr std::uint16_t find(std::string_view namespace_uri, std::string_view local_name) {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kNames[i].local_name == local_name && kNames[i].namespace_uri == namespace_uri) {
      return static_cast<std::uint16_t>(i);
    }
  }
  return kNone;
}

// Every name once: a second copy would never be asked for.
static_assert([] {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (find(kNames[i].namespace_uri, kNames[i].local_name) != i) return false;
  }
  return true;
}());

}  // namespace zerqana::rules::known_names
