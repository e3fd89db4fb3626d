zq_test(NAME signing_test SOURCES signing_test.cpp DEPS zq_signing zq_validation zq_invoice_xml zq_xml zq_crypto zq_invoice)

# Signing links no Xerces-C and no embedded schema: every archive in the signing library's
# link closure is inspected.
zq_link_closure(zq_signing ZQ_SIGNING_ARCHIVES)
add_test(NAME signing_links_no_xerces
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/check_signing_links.sh ${ZQ_SIGNING_ARCHIVES})
