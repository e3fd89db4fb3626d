// The fifteen schema texts, embedded at build time from ubl-2.1/ (OASIS UBL 2.1 OS; see
// ubl-2.1/SOURCE.md for origin and licence). The assembler copies each file byte for
// byte into read-only data between a begin and an end label, so the library carries the
// exact published bytes and never opens a file at run time. module.cmake makes this
// object depend on the files, so editing one rebuilds it.
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "invoice/validation/schemas.h"

#ifndef ZQ_UBL_DIR
#error "ZQ_UBL_DIR must name the directory of the embedded UBL 2.1 schema files"
#endif

#define ZQ_EMBED(sym, file)                                   \
  ".section .rodata.zq_ubl,\"a\",@progbits\n"                 \
  ".balign 16\n"                                              \
  ".globl " #sym "_begin\n.hidden " #sym "_begin\n"           \
  #sym "_begin:\n"                                            \
  ".incbin \"" ZQ_UBL_DIR "/" file "\"\n"                     \
  ".globl " #sym "_end\n.hidden " #sym "_end\n"               \
  #sym "_end:\n"                                              \
  ".previous\n"

__asm__(ZQ_EMBED(zq_ubl_01, "maindoc/UBL-Invoice-2.1.xsd")
        ZQ_EMBED(zq_ubl_02, "common/CCTS_CCT_SchemaModule-2.1.xsd")
        ZQ_EMBED(zq_ubl_03, "common/UBL-CommonAggregateComponents-2.1.xsd")
        ZQ_EMBED(zq_ubl_04, "common/UBL-CommonBasicComponents-2.1.xsd")
        ZQ_EMBED(zq_ubl_05, "common/UBL-CommonExtensionComponents-2.1.xsd")
        ZQ_EMBED(zq_ubl_06, "common/UBL-CommonSignatureComponents-2.1.xsd")
        ZQ_EMBED(zq_ubl_07, "common/UBL-CoreComponentParameters-2.1.xsd")
        ZQ_EMBED(zq_ubl_08, "common/UBL-ExtensionContentDataType-2.1.xsd")
        ZQ_EMBED(zq_ubl_09, "common/UBL-QualifiedDataTypes-2.1.xsd")
        ZQ_EMBED(zq_ubl_10, "common/UBL-SignatureAggregateComponents-2.1.xsd")
        ZQ_EMBED(zq_ubl_11, "common/UBL-SignatureBasicComponents-2.1.xsd")
        ZQ_EMBED(zq_ubl_12, "common/UBL-UnqualifiedDataTypes-2.1.xsd")
        ZQ_EMBED(zq_ubl_13, "common/UBL-XAdESv132-2.1.xsd")
        ZQ_EMBED(zq_ubl_14, "common/UBL-XAdESv141-2.1.xsd")
        ZQ_EMBED(zq_ubl_15, "common/UBL-xmldsig-core-schema-2.1.xsd"));

#define ZQ_DECLARE(sym) extern "C" const char sym##_begin[], sym##_end[];
ZQ_DECLARE(zq_ubl_01) ZQ_DECLARE(zq_ubl_02) ZQ_DECLARE(zq_ubl_03) ZQ_DECLARE(zq_ubl_04)
ZQ_DECLARE(zq_ubl_05) ZQ_DECLARE(zq_ubl_06) ZQ_DECLARE(zq_ubl_07) ZQ_DECLARE(zq_ubl_08)
ZQ_DECLARE(zq_ubl_09) ZQ_DECLARE(zq_ubl_10) ZQ_DECLARE(zq_ubl_11) ZQ_DECLARE(zq_ubl_12)
ZQ_DECLARE(zq_ubl_13) ZQ_DECLARE(zq_ubl_14) ZQ_DECLARE(zq_ubl_15)

namespace zerqana::validation::schemas {
namespace {

struct Span {
  const char* begin;
  const char* end;
};

#define ZQ_SPAN(sym) Span{sym##_begin, sym##_end}
const Span kTexts[kSchemaCount] = {
    ZQ_SPAN(zq_ubl_01), ZQ_SPAN(zq_ubl_02), ZQ_SPAN(zq_ubl_03), ZQ_SPAN(zq_ubl_04),
    ZQ_SPAN(zq_ubl_05), ZQ_SPAN(zq_ubl_06), ZQ_SPAN(zq_ubl_07), ZQ_SPAN(zq_ubl_08),
    ZQ_SPAN(zq_ubl_09), ZQ_SPAN(zq_ubl_10), ZQ_SPAN(zq_ubl_11), ZQ_SPAN(zq_ubl_12),
    ZQ_SPAN(zq_ubl_13), ZQ_SPAN(zq_ubl_14), ZQ_SPAN(zq_ubl_15),
};

}  // namespace

std::string_view stored_text(std::size_t index) {
  if (index >= kSchemaCount) throw std::out_of_range("schema table index out of range");
  const Span& s = kTexts[index];
  return std::string_view(s.begin, static_cast<std::size_t>(s.end - s.begin));
}

}  // namespace zerqana::validation::schemas
