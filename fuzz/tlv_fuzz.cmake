# The TLV code alone: the fuzz program needs neither the XML layer nor the invoice model.
zq_fuzz(NAME tlv_fuzz SOURCES tlv_fuzz.cpp ../core/src/invoice/qr/tlv.cpp DEPS zq_crypto)
