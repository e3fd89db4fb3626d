// The limits the public header names are the core's own: a change on either side that is
// not made on the other stops the build.
#include "csr/csr_properties.h"
#include "invoice/qr/qr_error.h"
#include "invoice/xml/limits.h"
#include "invoice/xml/parse/document_file.h"
#include "kept_memory.h"
#include "zerqana/common.h"

namespace zerqana {

static_assert(ZERQANA_MAX_DOCUMENT_BYTES == xml::kMaxDocumentBytes);
static_assert(ZERQANA_MAX_FILE_READ_BYTES == xml::parse::kMaxFileReadBytes);
static_assert(ZERQANA_MAX_XML_ELEMENTS == xml::kMaxElements);
static_assert(ZERQANA_MAX_XML_DEPTH == xml::kMaxDepth);
static_assert(ZERQANA_MAX_XML_NODES == xml::kMaxDomNodes);
static_assert(ZERQANA_MAX_CSR_CONFIG_FILE_BYTES == csr::kMaxConfigFileBytes);
static_assert(ZERQANA_MAX_QR_FIELD_BYTES == invoice::kMaxTlvValueBytes);
static_assert(ZERQANA_MAX_KEPT_BYTES_PER_THREAD == kMaxKeptBytesPerThread);

}  // namespace zerqana
