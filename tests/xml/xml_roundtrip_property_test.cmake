# Random builder-made invoices (fixed seed): write, read, write; signed, read back, hashed;
# the writer-made digest input against the canonicaliser.
zq_test(NAME xml_roundtrip_property_test SOURCES xml_roundtrip_property_test.cpp support/random_invoices.cpp
        DEPS zq_signing zq_xml_parse zq_invoice_xml zq_invoice)
