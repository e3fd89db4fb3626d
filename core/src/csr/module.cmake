zq_module(NAME csr
  SOURCES properties.cpp csr_properties.cpp distinguished_name.cpp signing_key.cpp csr.cpp
  DEPS zq_base zq_error zq_invoice zq_crypto zq_text)
