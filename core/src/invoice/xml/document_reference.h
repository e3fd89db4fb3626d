// Writer records of the references an unsigned invoice carries: the billing reference of
// a credit or debit note (<cac:BillingReference>), and the additional document references
// of the invoice counter (ICV) and the previous invoice hash (PIH) with their attachment.
//
// The QR reference is added by signing, not here.
//
// Thread safety: plain values holding references to the invoice being written.
#pragma once

#include <string_view>

#include "invoice/invoice_type.h"
#include "invoice/xml/helpers.h"

namespace zerqana::xml {

// <cac:BillingReference><cac:InvoiceDocumentReference>: ID, UUID and IssueDate of the
// original invoice (the last two only when present).
struct BillingReferenceXml {
  const invoice::OriginalInvoiceRef& original;
  void write(XmlWriter& out) const;
};

// <cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode="text/plain">text</...>
struct AttachmentXml {
  std::string_view text;
  void write(XmlWriter& out) const;
};

// <cac:AdditionalDocumentReference> in one of its variants.
struct AdditionalDocumentReferenceXml {
  enum class Kind { Icv, Pih, Qr };
  Kind kind;
  // The counter digits (ICV), the previous invoice hash (PIH) or the QR text (QR).
  std::string_view value;

  void write(XmlWriter& out) const;
};

}  // namespace zerqana::xml
