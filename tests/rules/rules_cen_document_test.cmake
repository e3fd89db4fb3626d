# The EN 16931 document checks (tags 21 to 29).
zq_test(NAME rules_cen_document_test SOURCES rules_cen_document_test.cpp DEPS zq_rules)
