// Signed invoices for the API client's tests, made the way an application makes them:
// filled with the C invoice builder, built, and signed by a Signer loaded from the
// authority's SDK test certificate and key (tests/fixtures/certs).
//
// Thread safety: each call makes objects of its own.
#pragma once

#include <string>

#include "zerqana.h"

namespace zqtest {

struct TestInvoice {
  std::string uuid;
  zerqana_SignedInvoice* signed_invoice = nullptr;  // owned by the caller
};

inline constexpr const char* kStandardUuid = "8e6000cf-1a98-4174-b3e7-b5d5954bc10d";
inline constexpr const char* kSimplifiedUuid = "3cf5ee18-ee25-44ea-a444-2c37ba7f28be";

// A signed tax invoice of the sub-type (true: standard, false: simplified); throws with the
// failing step's message when the library refuses a step.
TestInvoice make_signed_invoice(bool standard);

// The standard padded base64 of the bytes, computed apart from the library.
std::string base64(const std::string& bytes);

}  // namespace zqtest
