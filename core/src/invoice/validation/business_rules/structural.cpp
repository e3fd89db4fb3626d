#include "invoice/validation/business_rules/family.h"

namespace zerqana::rules::families {

// Filled in with the requirements of the structural rules.
const Family kStructural{};

}  // namespace zerqana::rules::families
