#include "invoice/sign/invoice_hash.h"

#include "invoice/sign/signature_values.h"
#include "invoice/xml/invoice_xml.h"

namespace zerqana::sign {

Result<std::string, invoice::SigningError> hash_base64(const invoice::FinalizedInvoice& invoice) {
  auto text = xml::to_xml(invoice);
  if (!text) return Err(SigningError(SigningError::Signing{text.error().to_string()}));
  return invoice_hash_base64_from_xml(*text);
}

}  // namespace zerqana::sign
