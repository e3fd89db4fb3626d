# Random builder-made invoices through the business rules: no rule about their own sums,
# breakdowns, line amounts or decimals fires.
zq_test(NAME rules_builder_property_test SOURCES rules_builder_property_test.cpp support/random_invoices.cpp
        DEPS zq_rules zq_invoice_xml zq_invoice)
