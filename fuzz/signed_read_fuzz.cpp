// libFuzzer target: the public read-back and signing path, as a C caller meets it.
//
// Each input is a document text. Besides not crashing or leaking, it checks the promises
// between the library's own writer, reader and signer:
//   - a finalized invoice read from the text writes a document that reads back, and that
//     writes again to the same bytes (nothing the library writes is refused or changed by
//     its reader);
//   - that written document signs, the signed document reads back as a signed invoice, and
//     its recomputed invoice hash equals the stored one;
//   - whatever the signer makes of the raw text, when the raw text reads as a finalized
//     invoice, is never refused for its issue date or time (the signer checks them as the
//     reader does);
//   - reading the text as a signed invoice either fails cleanly or yields every accessor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "zerqana.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("fuzz fixture missing: " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const zerqana_Signer* signer() {
  static const zerqana_Signer* s = [] {
    const std::string cert = read_file(std::string(ZQ_FIXTURES_DIR) + "/certs/cert.pem");
    const std::string key = read_file(std::string(ZQ_FIXTURES_DIR) + "/certs/key.pem");
    zerqana_SignerResult r = zerqana_Signer_from_pem(cert.data(), cert.size(), key.data(), key.size());
    if (!r.is_ok) std::abort();
    return r.u.value;
  }();
  return s;
}

// Releases the error of a failed call; true when the call succeeded.
template <class R>
bool ok(const R& result) {
  if (!result.is_ok) zerqana_BindingError_destroy(result.u.error);
  return result.is_ok;
}

// One text result, or false when the call failed.
template <class Call>
bool text(Call&& call, std::string& out) {
  zerqana_WriteBuffer* buffer = zerqana_write_buffer_create(0);
  const bool good = ok(call(buffer));
  if (good) out.assign(zerqana_write_buffer_bytes(buffer), zerqana_write_buffer_len(buffer));
  zerqana_write_buffer_destroy(buffer);
  return good;
}

void check(bool holds, const char* what) {
  if (!holds) throw std::logic_error(what);
}

// Reads a signed document and exercises its accessors; true when it reads, else the
// failure's message in `failure` (when given).
bool read_signed(const std::string& xml, std::string* stored_hash, std::string* recomputed_hash,
                 std::string* failure = nullptr) {
  zerqana_SignedInvoiceResult read = zerqana_SignedInvoice_from_xml(xml.data(), xml.size());
  if (!read.is_ok && failure != nullptr) {
    zerqana_WriteBuffer* buffer = zerqana_write_buffer_create(0);
    zerqana_BindingError_message(read.u.error, buffer);
    failure->assign(zerqana_write_buffer_bytes(buffer), zerqana_write_buffer_len(buffer));
    zerqana_write_buffer_destroy(buffer);
  }
  if (!ok(read)) return false;
  zerqana_SignedInvoice* invoice = read.u.value;
  std::string scratch;
  text([&](zerqana_WriteBuffer* b) { return zerqana_SignedInvoice_qr_code(invoice, b); }, scratch);
  text([&](zerqana_WriteBuffer* b) { return zerqana_SignedInvoice_issuer(invoice, b); }, scratch);
  text([&](zerqana_WriteBuffer* b) { return zerqana_SignedInvoice_invoice_hash(invoice, b); },
       stored_hash ? *stored_hash : scratch);
  text([&](zerqana_WriteBuffer* b) { return zerqana_SignedInvoice_hash_base64(invoice, b); },
       recomputed_hash ? *recomputed_hash : scratch);
  zerqana_SignedInvoice_destroy(invoice);
  return true;
}

// The finalized invoice read from `xml`, written again; false when it does not read.
bool rewrite(const std::string& xml, std::string& out) {
  zerqana_FinalizedInvoiceResult read = zerqana_FinalizedInvoice_from_xml(xml.data(), xml.size());
  if (!ok(read)) return false;
  const bool written = text([&](zerqana_WriteBuffer* b) { return zerqana_FinalizedInvoice_xml(read.u.value, b); }, out);
  zerqana_FinalizedInvoice_destroy(read.u.value);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  read_signed(input, nullptr, nullptr);

  std::string written;
  const bool reads = rewrite(input, written);
  if (reads) {
    std::string again;
    check(rewrite(written, again), "a written invoice does not read back");
    check(again == written, "a written invoice changes when read and written again");

    std::string signed_text;
    if (text([&](zerqana_WriteBuffer* b) { return zerqana_Signer_sign_xml(signer(), written.data(), written.size(), b); },
             signed_text)) {
      std::string stored, recomputed;
      check(read_signed(signed_text, &stored, &recomputed), "a signed written invoice does not read back");
      check(stored == recomputed, "a signed written invoice reads back to another invoice hash");
    }
  }

  std::string signed_input;
  if (text([&](zerqana_WriteBuffer* b) { return zerqana_Signer_sign_xml(signer(), input.data(), input.size(), b); },
           signed_input) &&
      reads) {
    std::string failure;
    if (!read_signed(signed_input, nullptr, nullptr, &failure)) {
      check(failure.find("IssueTime") == std::string::npos && failure.find("IssueDate") == std::string::npos,
            "a readable invoice signs into a document whose issue date or time cannot be read");
    }
  }
  return 0;
}
