// The header lists of the gateway requests, in sending order and with their spelling
// ("accept-language" in lower case where the gateway's own clients send it so): the one table
// that the tests of prepared requests, of the requests on the wire and of the C classes
// compare with. Host and Content-Length, which the HTTP stack adds, are not part of a list.
//
// Thread safety: plain functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/tls_test_server.h"

namespace zqtest {

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// The headers of a request the test server received, without Host and Content-Length.
inline HeaderPairs wire_headers(const RecordedRequest& r) {
  HeaderPairs out;
  for (const auto& h : r.headers) {
    if (h.first != "Host" && h.first != "Content-Length") out.push_back(h);
  }
  return out;
}

// The compliance CSID request (a CSR with its one-time password).
inline HeaderPairs compliance_csid_headers(const std::string& otp) {
  return {{"Accept", "application/json"}, {"OTP", otp}, {"Accept-Version", "V2"}, {"Content-Type", "application/json"}};
}

// The production CSID request, authorised by the compliance CSID.
inline HeaderPairs production_csid_headers(const std::string& authorization) {
  return {{"Accept", "application/json"},
          {"Accept-Version", "V2"},
          {"Content-Type", "application/json"},
          {"Authorization", authorization}};
}

// The renewal of a production CSID.
inline HeaderPairs renewal_headers(const std::string& otp, const std::string& authorization,
                                   const std::string& language) {
  return {{"Accept", "application/json"},          {"OTP", otp},
          {"Accept-Version", "V2"},                {"Content-Type", "application/json"},
          {"Authorization", authorization},        {"accept-language", language}};
}

// The compliance check of an invoice; its language is always English.
inline HeaderPairs compliance_check_headers(const std::string& authorization) {
  return {{"Accept", "application/json"},
          {"Accept-Language", "en"},
          {"Accept-Version", "V2"},
          {"Content-Type", "application/json"},
          {"Authorization", authorization}};
}

// Reporting and clearance: the clearance status "0" or "1".
inline HeaderPairs submission_headers(const std::string& clearance_status, const std::string& authorization,
                                      const std::string& language) {
  return {{"Accept", "application/json"},          {"Accept-Version", "V2"},
          {"Content-Type", "application/json"},    {"Clearance-Status", clearance_status},
          {"Authorization", authorization},        {"accept-language", language}};
}

}  // namespace zqtest
