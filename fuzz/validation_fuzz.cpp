// libFuzzer target: the six-stage validation run over any text.
//
// Besides not crashing, it checks that a run depends on its input alone: each input is
// validated, then an authority sample, then the input again, and the two verdicts on the
// input must be equal (the parsers, trees and buffers a thread keeps between runs must
// carry nothing from one document to the next).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "invoice/validation/pipeline.h"
#include "invoice/validation/report.h"
#include "utf8.h"

using namespace zerqana;
using namespace zerqana::validation;
using namespace zerqana::validation::zatca;

namespace {

const ZatcaValidationOptions& options() {
  static const ZatcaValidationOptions value{OffsetDateTime{2025, 1, 1, 0, 0, 0, 0, 0}, std::nullopt};
  return value;
}

const std::string& sample() {
  static const std::string text = [] {
    std::ifstream in(std::string(ZQ_FIXTURES_DIR) +
                         "/samples/Simplified/Invoice/Simplified_Invoice.xml",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Without it the run in between would check nothing.
    if (ss.str().empty()) throw std::runtime_error("the authority sample is missing");
    return ss.str();
  }();
  return text;
}

using Verdict = Result<ZatcaValidationReport, ZatcaValidationError>;

bool same(const Verdict& a, const Verdict& b) {
  if (static_cast<bool>(a) != static_cast<bool>(b)) return false;
  return a ? *a == *b : a.error() == b.error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The library's callers hand validation valid UTF-8 only.
  if (!is_valid_utf8(text)) return 0;
  const Verdict first = validate_zatca_invoice_from_str(text, options());
  (void)validate_zatca_invoice_from_str(sample(), options());
  if (!same(validate_zatca_invoice_from_str(text, options()), first)) {
    throw std::logic_error("a run depends on the run before it");
  }
  return 0;
}
