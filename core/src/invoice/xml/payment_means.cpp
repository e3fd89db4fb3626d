/*
 * Writes one cac:PaymentMeans element with the code every time and the instruction note only when
 * one is set.
 */
#include "invoice/xml/payment_means.h"

namespace zerqana::xml {

void PaymentMeansSer::write(XmlWriter& out) const {
  out.start("cac:PaymentMeans");
  out.text_element("cbc:PaymentMeansCode", payment_means_code);
  if (instruction_note) out.text_element("cbc:InstructionNote", *instruction_note);
  out.end("cac:PaymentMeans");
}

}  // namespace zerqana::xml
