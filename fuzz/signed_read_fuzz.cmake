# The public read-back and signing path, through the C interface. The fuzz program carries
# the C layer's sources it needs itself (the shared library is not built with the
# sanitizers): the frame, the invoice classes and the signing classes.
zq_fuzz(NAME signed_read_fuzz SOURCES signed_read_fuzz.cpp
  DEPS zq_signing zq_invoice_xml zq_xml_parse zq_invoice zq_csr zq_crypto zq_error)
target_sources(signed_read_fuzz PRIVATE
  ${CMAKE_SOURCE_DIR}/ffi/src/common.cpp ${CMAKE_SOURCE_DIR}/ffi/src/crypto.cpp
  ${CMAKE_SOURCE_DIR}/ffi/src/invoice.cpp ${CMAKE_SOURCE_DIR}/ffi/src/finalized_invoice.cpp
  ${CMAKE_SOURCE_DIR}/ffi/src/finalized_invoice_read.cpp ${CMAKE_SOURCE_DIR}/ffi/src/signing.cpp)
target_include_directories(signed_read_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/ffi/src)
target_compile_definitions(signed_read_fuzz PRIVATE ZERQANA_BUILDING=1 ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
