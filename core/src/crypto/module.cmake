# Cryptographic primitives: base64, SHA-256, DER/X.509/PKCS#8/PEM, ECDSA on secp256k1.
zq_module(NAME crypto
  SOURCES base64.cpp sha256.cpp secure.cpp der.cpp ecdsa_signature.cpp secp256k1.cpp
    distinguished_name.cpp x509.cpp pem.cpp ec_public_key.cpp pkcs8.cpp system_random.cpp
  DEPS zq_base PkgConfig::LIBCRYPTO PkgConfig::SECP256K1 PkgConfig::GMP)
