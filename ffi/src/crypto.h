// The objects behind the onboarding handles of zerqana/crypto.h, for the C classes that take
// them (the API client takes a Config and a Csr).
#pragma once

#include "common.h"
#include "config/environment.h"
#include "csr/csr.h"
#include "csr/csr_properties.h"
#include "csr/signing_key.h"
#include "zerqana/crypto.h"

struct zerqana_Config {
  zerqana::config::Environment environment;
};
struct zerqana_SigningKey {
  zerqana::csr::SigningKey key;
};
struct zerqana_CsrProperties {
  zerqana::csr::CsrProperties properties;
};
struct zerqana_Csr {
  zerqana::csr::Csr csr;
};

namespace zerqana::ffi {

// An environment number from the C interface, or code 1 "invalid environment".
common::Checked<config::Environment> environment_argument(std::uint8_t value) noexcept;

}  // namespace zerqana::ffi
