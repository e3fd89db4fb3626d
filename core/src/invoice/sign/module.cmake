# Invoice signing: the signer's certificate and key, and the signature values.
zq_module(NAME sign
  SOURCES signature_values.cpp invoice_signer.cpp
  DEPS zq_crypto zq_error)
