// Code and details of xml::InvoiceXmlError.
#include "invoice/xml/invoice_xml_error.h"

#include <nlohmann/json.hpp>

#include "error/details.h"
#include "error/error_code.h"

namespace zerqana::xml {

// Every InvoiceXmlError reports this same code, whatever its message.
std::uint32_t InvoiceXmlError::code() const noexcept { return error_code::kXmlFailure; }

// The details wrap the single diagnostic under the type xml_serialize.
nlohmann::json InvoiceXmlError::details() const { return details::diagnostics("xml_serialize", {diagnostic}); }

}  // namespace zerqana::xml
