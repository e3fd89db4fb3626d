// The words of the findings vocabulary, as the report's JSON writes them.
#include "invoice/integrity/findings.h"

#include <array>

namespace zerqana::integrity {
namespace {

// Each array follows its enum's numeric order, so the value cast to an index picks its word:
// ZatcaStage::Qr is 4, giving "qr".
constexpr std::array<std::string_view, 2> kSeverityWords = {"warning", "error"};
constexpr std::array<std::string_view, 6> kLayerWords = {
    "field_checks", "xsd", "business_rules", "signature", "qr", "previous_invoice_hash"};
constexpr std::array<std::string_view, kStageCount> kStageWords = {
    "xsd", "cen", "ksa", "signature", "qr", "previous_invoice_hash"};
constexpr std::array<std::string_view, 5> kStatusWords = {
    "not_run", "completed", "not_applicable", "context_required", "evaluation_failed"};

// An index at or past the array's size gives "unknown" instead of reading out of bounds, so a
// value outside an enum's listed ones still writes a word.
template <std::size_t N>
std::string_view word(const std::array<std::string_view, N>& words, std::size_t index) {
  return index < N ? words[index] : std::string_view("unknown");
}

}  // namespace

std::string_view to_string(FindingSeverity v) noexcept { return word(kSeverityWords, static_cast<std::size_t>(v)); }
std::string_view to_string(FindingLayer v) noexcept { return word(kLayerWords, static_cast<std::size_t>(v)); }
std::string_view to_string(ZatcaStage v) noexcept { return word(kStageWords, static_cast<std::size_t>(v)); }
std::string_view to_string(ZatcaStageStatus v) noexcept { return word(kStatusWords, static_cast<std::size_t>(v)); }

}  // namespace zerqana::integrity
