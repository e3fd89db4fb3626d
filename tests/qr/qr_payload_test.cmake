zq_test(NAME qr_payload_test SOURCES qr_payload_test.cpp DEPS zq_qr zq_sign zq_invoice zq_crypto zq_error)
