// libFuzzer target: the six-stage validation run over any text.
//
// Besides not crashing, it checks that a run depends on its input alone: each input is
// validated, then an authority sample, then the input again, and the two verdicts on the
// input must be the same (the parsers, trees and buffers a thread keeps between runs must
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
    return ss.str();
  }();
  return text;
}

// A verdict as text: the report's JSON, or the error's details.
std::string verdict(std::string_view text) {
  auto run = validate_zatca_invoice_from_str(text, options());
  return run ? to_json_value(*run).dump() : run.error().details().dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The library's callers hand validation valid UTF-8 only.
  if (!is_valid_utf8(text)) return 0;
  const std::string first = verdict(text);
  (void)verdict(sample());
  if (verdict(text) != first) throw std::logic_error("a run depends on the run before it");
  return 0;
}
