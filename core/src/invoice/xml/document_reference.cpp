/*
 * Writes the reference elements of an invoice through an XmlWriter as nested start and end pairs,
 * where each end names the element its start opened. The additional document reference picks its
 * body by kind, and two of its three kinds reuse the attachment writer.
 */
#include "invoice/xml/document_reference.h"

#include "invoice/xml/profile.h"

namespace zerqana::xml {

void BillingReferenceXml::write(XmlWriter& out) const {
  out.start("cac:BillingReference");
  out.start("cac:InvoiceDocumentReference");
  out.text_element("cbc:ID", original.id);
  // Only ID is required of the original invoice. UUID and IssueDate follow it, in that order, and
  // each is written only when set.
  if (original.uuid) out.text_element("cbc:UUID", *original.uuid);
  if (original.issue_date) out.text_element("cbc:IssueDate", *original.issue_date);
  out.end("cac:InvoiceDocumentReference");
  out.end("cac:BillingReference");
}

void AttachmentXml::write(XmlWriter& out) const {
  out.start("cac:Attachment");
  out.start("cbc:EmbeddedDocumentBinaryObject");
  out.attribute("mimeCode", "text/plain");
  out.text(text);
  out.end("cbc:EmbeddedDocumentBinaryObject");
  out.end("cac:Attachment");
}

void AdditionalDocumentReferenceXml::write(XmlWriter& out) const {
  out.start("cac:AdditionalDocumentReference");
  switch (kind) {
    case Kind::Icv:
      out.text_element("cbc:ID", "ICV");
      out.text_element("cbc:UUID", value);
      break;
    case Kind::Pih:
      out.text_element("cbc:ID", "PIH");
      AttachmentXml{value}.write(out);
      break;
    case Kind::Qr:
      out.text_element("cbc:ID", profile::kQrId);
      AttachmentXml{value}.write(out);
      break;
  }
  out.end("cac:AdditionalDocumentReference");
}

}  // namespace zerqana::xml
