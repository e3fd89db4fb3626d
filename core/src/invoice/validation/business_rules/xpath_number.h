// XPath number functions on IEEE doubles, as the rules compute them.
//
// The rules round doubles the way XPath's round() does, which is neither std::round nor
// a printf format: halves go toward positive infinity, and values from -0.5 up to 0 round
// to negative zero. Use this one function wherever a rule says "XPath round".
//
// Thread safety: pure functions.
#pragma once

namespace zerqana::rules {

// XPath round: NaN, infinities and zeros unchanged; -0.5 <= v < 0 gives -0.0; otherwise
// floor(v), plus 1 when v - floor(v) >= 0.5.
double xpath_round(double v) noexcept;

}  // namespace zerqana::rules
