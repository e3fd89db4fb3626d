zq_test(NAME integrity_qr_test SOURCES integrity_qr_test.cpp DEPS zq_validation)
