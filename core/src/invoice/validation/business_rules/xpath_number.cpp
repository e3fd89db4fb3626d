/*
 * Rounds the way XPath round() does: -2.5 floors to -3, and its fraction 0.5 lifts it to -2.
 */
#include "invoice/validation/business_rules/xpath_number.h"

#include <cmath>

namespace zerqana::rules {

double xpath_round(double v) noexcept {
  if (std::isnan(v) || std::isinf(v) || v == 0.0) return v;
  if (v >= -0.5 && v < 0.0) return -0.0;
  const double f = std::floor(v);
  return v - f >= 0.5 ? f + 1.0 : f;
}

}  // namespace zerqana::rules
