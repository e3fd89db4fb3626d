# Certificate requests: the settings file and its properties, the request's subject and
# extensions, signing keys, and the CSR error with its code and details.
zq_module(NAME csr
  SOURCES properties.cpp csr_properties.cpp signing_key.cpp csr.cpp csr_error.cpp
  DEPS zq_base zq_error zq_config zq_crypto zq_text nlohmann_json::nlohmann_json)
