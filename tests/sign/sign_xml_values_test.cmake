zq_test(NAME sign_xml_values_test SOURCES sign_xml_values_test.cpp DEPS zq_sign zq_xml zq_crypto zq_error)
