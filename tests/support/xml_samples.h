// The authority's signed sample documents under tests/fixtures/samples: the list of files,
// and the signature values each one carries, read by plain text search so that the values
// are independent of the library's own XML reader.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zerqana::xml::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::filesystem::path samples_dir() { return std::filesystem::path(ZQ_FIXTURES_DIR) / "samples"; }

// Every signed sample (.xml), error samples included, in path order.
inline std::vector<std::filesystem::path> sample_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(samples_dir())) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The text between the first `open` tag (searched from `from`; the tag may carry attributes)
// and the next '<'; empty when there is none.
inline std::string text_after(const std::string& doc, std::string_view open, std::size_t from = 0) {
  if (from == std::string::npos) return {};
  const std::size_t at = doc.find(open, from);
  if (at == std::string::npos) return {};
  const std::size_t start = doc.find('>', at) + 1;
  return doc.substr(start, doc.find('<', start) - start);
}

// The values a signed sample carries, as written in it.
struct SampleValues {
  std::string invoice_digest;     // DigestValue of the invoiceSignedData reference
  std::string properties_digest;  // DigestValue of the #xadesSignedProperties reference
  std::string signature_value;
  std::string certificate;        // base64 DER, as embedded
  std::string cert_digest;
  std::string issuer;
  std::string serial;
  std::string signing_time;
  std::string qr;                 // base64 text of the QR document reference
};

inline SampleValues sample_values(const std::string& doc) {
  SampleValues v;
  v.invoice_digest = text_after(doc, "<ds:DigestValue", doc.find("Id=\"invoiceSignedData\""));
  v.properties_digest = text_after(doc, "<ds:DigestValue", doc.find("URI=\"#xadesSignedProperties\""));
  v.signature_value = text_after(doc, "<ds:SignatureValue");
  v.certificate = text_after(doc, "<ds:X509Certificate");
  v.cert_digest = text_after(doc, "<ds:DigestValue", doc.find("<xades:CertDigest"));
  v.issuer = text_after(doc, "<ds:X509IssuerName");
  v.serial = text_after(doc, "<ds:X509SerialNumber");
  v.signing_time = text_after(doc, "<xades:SigningTime");
  v.qr = text_after(doc, "<cbc:EmbeddedDocumentBinaryObject", doc.find("<cbc:ID>QR</cbc:ID>"));
  return v;
}

}  // namespace zerqana::xml::testing
