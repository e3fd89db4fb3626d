// The field labels of the invoice reader, named once.
//
// Every failure of the reader names the field it is about with one of these fixed texts;
// they appear in the messages ("Missing required field: SellerName") and in the details
// JSON, so callers may match on them. Changing one changes the library's output.
//
// Thread safety: constants.
#pragma once

#include <string_view>

namespace zerqana::xml::parse::label {

// Header fields.
inline constexpr std::string_view kId = "ID";
inline constexpr std::string_view kUuid = "UUID";
inline constexpr std::string_view kIssueDate = "IssueDate";
inline constexpr std::string_view kIssueTime = "IssueTime";
inline constexpr std::string_view kIssueDateTime = "IssueDateTime";
inline constexpr std::string_view kInvoiceTypeCode = "InvoiceTypeCode";
inline constexpr std::string_view kTransactionCode = "InvoiceTypeCode@name";
inline constexpr std::string_view kDocumentCurrencyCode = "DocumentCurrencyCode";
inline constexpr std::string_view kPaymentMeansCode = "PaymentMeansCode";
inline constexpr std::string_view kPih = "PIH";
inline constexpr std::string_view kIcv = "ICV";

// Billing reference of a credit or debit note.
inline constexpr std::string_view kBillingReference = "BillingReference";
inline constexpr std::string_view kBillingReferenceId = "BillingReferenceID";
inline constexpr std::string_view kBillingReferenceIssueDate = "BillingReferenceIssueDate";

// Seller and its address.
inline constexpr std::string_view kSellerName = "SellerName";
inline constexpr std::string_view kSellerVat = "SellerVAT";
inline constexpr std::string_view kSellerStreet = "SellerStreet";
inline constexpr std::string_view kSellerBuildingNumber = "SellerBuildingNumber";
inline constexpr std::string_view kSellerCity = "SellerCity";
inline constexpr std::string_view kSellerPostalCode = "SellerPostalCode";
inline constexpr std::string_view kSellerCountry = "SellerCountry";

// Buyer (only its country is required of its address).
inline constexpr std::string_view kBuyerCountry = "BuyerCountry";

// Document VAT category and the invoice lines.
inline constexpr std::string_view kVatCategory = "VatCategory";
inline constexpr std::string_view kInvoiceLine = "InvoiceLine";
inline constexpr std::string_view kLineId = "LineID";
inline constexpr std::string_view kLineName = "LineName";
inline constexpr std::string_view kInvoicedQuantity = "InvoicedQuantity";
inline constexpr std::string_view kUnitCode = "InvoicedQuantity@unitCode";
inline constexpr std::string_view kLineExtensionAmount = "LineExtensionAmount";
inline constexpr std::string_view kPriceAmount = "PriceAmount";
inline constexpr std::string_view kLineVatPercent = "LineVatPercent";
inline constexpr std::string_view kLineVatCategory = "LineVatCategory";
inline constexpr std::string_view kLineTaxAmount = "LineTaxAmount";
inline constexpr std::string_view kLineItem = "LineItem";
inline constexpr std::string_view kLineGrossAmount = "LineGrossAmount";

// Document-level allowances and charges.
inline constexpr std::string_view kAdjustmentAmount = "AdjustmentAmount";
inline constexpr std::string_view kAdjustmentVatCategory = "AdjustmentVatCategory";
inline constexpr std::string_view kAdjustmentVatRate = "AdjustmentVatRate";
inline constexpr std::string_view kAllowanceCharge = "AllowanceCharge";
inline constexpr std::string_view kChargeIndicator = "ChargeIndicator";

// Monetary totals and tax totals.
inline constexpr std::string_view kTaxExclusiveAmount = "TaxExclusiveAmount";
inline constexpr std::string_view kTaxInclusiveAmount = "TaxInclusiveAmount";
inline constexpr std::string_view kAllowanceTotalAmount = "AllowanceTotalAmount";
inline constexpr std::string_view kChargeTotalAmount = "ChargeTotalAmount";
inline constexpr std::string_view kTaxAmount = "TaxAmount";
inline constexpr std::string_view kTaxSubtotal = "TaxSubtotal";
inline constexpr std::string_view kVatRate = "VatRate";
inline constexpr std::string_view kTaxableAmount = "TaxableAmount";
inline constexpr std::string_view kPrepaidAmount = "PrepaidAmount";
inline constexpr std::string_view kPayableRoundingAmount = "PayableRoundingAmount";
inline constexpr std::string_view kPayableAmount = "PayableAmount";

// Signed properties (read by the signed-invoice reader).
inline constexpr std::string_view kSigningTime = "SigningTime";

}  // namespace zerqana::xml::parse::label
