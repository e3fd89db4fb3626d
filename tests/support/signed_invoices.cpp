/*
 * Builds a signed invoice through the library's C interface for the tests, and encodes base64
 * without the library. make_signed_invoice creates an address and a builder, fills the builder
 * with fixed seller, buyer and line data, then builds it and signs it with a Signer loaded from
 * the certificate and key fixtures. It returns the signed invoice with its UUID. Each library call
 * goes through step or value, which turn a failed result into a runtime_error carrying the
 * library's message, so the caller's catch can destroy what was made before rethrowing.
 */
#include "support/signed_invoices.h"

#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zqtest {
namespace {

// An optional text with its flag false, passed for every optional field these invoices leave out.
const zerqana_OptionalText kNone{nullptr, 0, false};

// Wraps a NUL-terminated string as present optional text; the length comes from strlen, so s must
// not be null.
zerqana_OptionalText some(const char* s) { return zerqana_OptionalText{s, std::strlen(s), true}; }

// Reads the whole fixture in binary mode, so PEM bytes reach the signer unchanged; throws when the
// file cannot be opened.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(ZQ_FIXTURES_DIR) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read fixture " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes ownership of error: its message is copied out through a temporary write buffer, then both
// the buffer and the error are destroyed, so the caller must not use error afterwards.
std::string message_of(zerqana_BindingError* error) {
  zerqana_WriteBuffer* out = zerqana_write_buffer_create(64);
  zerqana_BindingError_message(error, out);
  std::string text(zerqana_write_buffer_bytes(out), zerqana_write_buffer_len(out));
  zerqana_write_buffer_destroy(out);
  zerqana_BindingError_destroy(error);
  return text;
}

// For calls whose result carries no value: on failure throws with the step's name and the library
// message, consuming the error through message_of.
void step(const char* what, zerqana_Result r) {
  if (!r.is_ok) throw std::runtime_error(std::string(what) + ": " + message_of(r.u.error));
}

// The same check for any result type with is_ok, u.error and u.value; on success it returns the
// value, which the caller here destroys itself.
template <class R>
auto value(const char* what, R r) {
  if (!r.is_ok) throw std::runtime_error(std::string(what) + ": " + message_of(r.u.error));
  return r.u.value;
}

// Expands to a pointer and its strlen length, the pair the C setters take; the argument is
// evaluated twice, so it must have no side effects.
#define TXT(s) (s), std::strlen(s)

// Every field gets a fixed value and only the UUID varies; the first refused setter throws and
// leaves the builder for the caller to destroy.
void fill(zerqana_InvoiceBuilder* b, const zerqana_Address* address, const char* uuid) {
  step("id", zerqana_InvoiceBuilder_set_id(b, TXT("SME00010")));
  step("uuid", zerqana_InvoiceBuilder_set_uuid(b, TXT(uuid)));
  step("issue", zerqana_InvoiceBuilder_set_issue_datetime(b, TXT("2024-01-15T10:30:00Z")));
  step("currency", zerqana_InvoiceBuilder_set_currency(b, TXT("SAR")));
  step("previous hash",
       zerqana_InvoiceBuilder_set_previous_invoice_hash(
           b, TXT("NWZlY2ViNjZmZmM4NmYzOGQ5NTI3ODZjNmQ2OTZjNzljMmRiYzIzOWRkNGU5MWI0NjcyOWQ3M2EyN2ZiNTdlOQ==")));
  step("counter", zerqana_InvoiceBuilder_set_invoice_counter(b, 10));
  step("payment means", zerqana_InvoiceBuilder_set_payment_means_code(b, TXT("10")));
  step("VAT category", zerqana_InvoiceBuilder_set_vat_category(b, 1));
  step("seller", zerqana_InvoiceBuilder_set_seller(b, TXT("Maximum Speed Tech Supply LTD"), address,
                                                   TXT("399999999900003"), kNone, kNone));
  // The buyer's VAT number goes in as optional text while the seller's is a plain pair; one
  // address object serves both parties.
  step("buyer", zerqana_InvoiceBuilder_set_buyer(b, TXT("Fatoora Samples LTD"), address, some("399999999800003"),
                                                 kNone, kNone));
  step("line", zerqana_InvoiceBuilder_add_line_item(b, TXT("Pencil"), TXT("2"), TXT("PCE"), TXT("2.00"), TXT("15"), 1));
}

}  // namespace

// invoice and signer start null because the catch destroys all four objects whichever step threw.
TestInvoice make_signed_invoice(bool standard) {
  TestInvoice out;
  // The UUID is stored in out first, so the c_str handed to fill stays valid during the builder
  // calls.
  out.uuid = standard ? kStandardUuid : kSimplifiedUuid;
  zerqana_Address* address = value("address", zerqana_Address_new(TXT("SA"), TXT("Riyadh"), TXT("King Fahd Road"),
                                                                  TXT("1234"), TXT("12345"), kNone, kNone, kNone));
  zerqana_InvoiceBuilder* builder =
      value("builder", zerqana_InvoiceBuilder_new(0, standard ? 0 : 1, kNone, kNone, kNone, kNone));
  zerqana_FinalizedInvoice* invoice = nullptr;
  zerqana_Signer* signer = nullptr;
  try {
    fill(builder, address, out.uuid.c_str());
    invoice = value("build", zerqana_InvoiceBuilder_build(builder));
    const std::string cert = read_fixture("certs/cert.pem");
    const std::string key = read_fixture("certs/key.pem");
    signer = value("signer", zerqana_Signer_from_pem(cert.data(), cert.size(), key.data(), key.size()));
    // Only the signed invoice leaves this function and the caller owns it; the other objects are
    // destroyed on both paths below.
    out.signed_invoice = value("sign", zerqana_Signer_sign(signer, invoice));
  } catch (...) {
    zerqana_Signer_destroy(signer);
    zerqana_FinalizedInvoice_destroy(invoice);
    zerqana_InvoiceBuilder_destroy(builder);
    zerqana_Address_destroy(address);
    throw;
  }
  zerqana_Signer_destroy(signer);
  zerqana_FinalizedInvoice_destroy(invoice);
  zerqana_InvoiceBuilder_destroy(builder);
  zerqana_Address_destroy(address);
  return out;
}

// Sizes the output for padded base64, 4 characters per started group of 3 bytes plus the NUL that
// EVP_EncodeBlock writes; for example, 5 bytes give 4*((5+2)/3)+1 = 9, and the returned count of 8
// leaves the NUL out of the string.
std::string base64(const std::string& bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

}  // namespace zqtest
