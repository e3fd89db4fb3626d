// Reads of a VAT category that the KSA exemption checks (family 16) share with the
// allowance and charge checks (family 15).
//
// Thread safety: pure functions over an immutable view.
#pragma once

#include <string>
#include <string_view>

#include "invoice/validation/business_rules/failure.h"
#include "invoice/validation/business_rules/xml.h"

namespace zerqana::rules::ksa_exemptions {

// The normalised text of the element's single cbc:<local_name> child; the empty text when
// it has none, MultipleValues when it has more than one.
RuleResult<std::string> normalized_child(const XmlView& view, ElementIndex element,
                                         std::string_view local_name);

}  // namespace zerqana::rules::ksa_exemptions
