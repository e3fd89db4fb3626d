// Small invoices for the schema stage's tests, built as text.
#pragma once

#include <string>
#include <string_view>

namespace zerqana::validation::test_documents {

// A small schema-valid invoice; `payable` is the whole cbc:PayableAmount element, `extra`
// goes after cbc:IssueDate, `extension` is the content of ext:ExtensionContent.
inline std::string invoice(
    std::string_view payable = R"(<cbc:PayableAmount currencyID="SAR">100.00</cbc:PayableAmount>)",
    std::string_view extra = "", std::string_view extension = "") {
  std::string out =
      R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
         xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
         xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"
         xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"
         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
)";
  if (!extension.empty()) {
    out += "  <ext:UBLExtensions><ext:UBLExtension><ext:ExtensionContent>";
    out += extension;
    out += "</ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>\n";
  }
  out += "  <cbc:ID>1</cbc:ID>\n  <cbc:IssueDate>2024-01-01</cbc:IssueDate>\n";
  out += extra;
  out += R"(
  <cac:AccountingSupplierParty/>
  <cac:AccountingCustomerParty/>
  <cac:LegalMonetaryTotal>
    )";
  out += payable;
  out += R"(
  </cac:LegalMonetaryTotal>
  <cac:InvoiceLine>
    <cbc:ID>1</cbc:ID>
    <cbc:LineExtensionAmount currencyID="SAR">100.00</cbc:LineExtensionAmount>
    <cac:Item/>
  </cac:InvoiceLine>
</Invoice>
)";
  return out;
}

inline std::string payable(std::string_view content, std::string_view attributes = "") {
  return "<cbc:PayableAmount currencyID=\"SAR\"" + std::string(attributes) + ">" +
         std::string(content) + "</cbc:PayableAmount>";
}

// An invoice whose extension declares a thousand namespace names of its own, four
// thousand characters long, numbered from `next` on.
inline std::string fresh_names_invoice(int& next) {
  const std::string tail(4'000, 'n');
  std::string out = R"(<x:w xmlns:x="urn:x">)";
  for (int i = 0; i < 1'000; ++i) out += "<x:e xmlns:p=\"urn:" + std::to_string(next++) + tail + "\"/>";
  return invoice(payable("1.00"), "", out + "</x:w>");
}

}  // namespace zerqana::validation::test_documents
