// The numbers the public header names (invoice kinds, sub types, VAT categories, transaction
// flags, environments, validation outcomes, error codes) are the core's own: the C layer
// hands them across unchanged, so a change on either side that is not made on the other
// stops the build.
#include <cstdint>

#include "api/response.h"
#include "common.h"
#include "config/environment.h"
#include "error/error_code.h"
#include "invoice/flags.h"
#include "invoice/invoice_type.h"
#include "invoice/vat_category.h"
#include "zerqana/api.h"
#include "zerqana/common.h"
#include "zerqana/crypto.h"
#include "zerqana/invoice.h"

namespace zerqana {
namespace {

template <class Enum>
constexpr unsigned number(Enum value) {
  return static_cast<unsigned>(value);
}

using invoice::InvoiceFlags;
using invoice::InvoiceSubType;
using invoice::InvoiceType;
using invoice::VatCategory;

// Each name must equal the core enumerator's underlying number, compared through number(); for
// example, if InvoiceType::CreditNote were renumbered, this line alone would fail the build.
static_assert(ZERQANA_INVOICE_KIND_TAX_INVOICE == number(InvoiceType::TaxInvoice));
static_assert(ZERQANA_INVOICE_KIND_PREPAYMENT == number(InvoiceType::Prepayment));
static_assert(ZERQANA_INVOICE_KIND_CREDIT_NOTE == number(InvoiceType::CreditNote));
static_assert(ZERQANA_INVOICE_KIND_DEBIT_NOTE == number(InvoiceType::DebitNote));
// A fourth count check: a fifth kind added to the core grows kTypeCodes and fails here until the
// header gains a matching name and its own assertion above.
static_assert(InvoiceType::kTypeCodes.size() == 4, "a kind without a ZERQANA_INVOICE_KIND_* name");

static_assert(ZERQANA_INVOICE_SUB_TYPE_STANDARD == number(InvoiceSubType::Standard));
static_assert(ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED == number(InvoiceSubType::Simplified));
// Same guard for sub types: two named here, so a third core sub type stops the build.
static_assert(invoice::kSubTypeCodes.size() == 2, "a sub type without a ZERQANA_INVOICE_SUB_TYPE_* name");

static_assert(ZERQANA_VAT_CATEGORY_EXEMPT == number(VatCategory::Exempt));
static_assert(ZERQANA_VAT_CATEGORY_STANDARD == number(VatCategory::Standard));
static_assert(ZERQANA_VAT_CATEGORY_ZERO_RATED == number(VatCategory::ZeroRated));
static_assert(ZERQANA_VAT_CATEGORY_OUT_OF_SCOPE == number(VatCategory::OutOfScope));
// Four categories are named above; the count keeps a new core category from slipping through
// unnamed.
static_assert(invoice::kVatCategoryCodes.size() == 4, "a category without a ZERQANA_VAT_CATEGORY_* name");

// Flags are compared directly, not through number(), because the core flags are already plain
// constants; the C caller combines these bits and the core reads them unchanged.
static_assert(ZERQANA_FLAG_THIRD_PARTY == InvoiceFlags::kThirdParty);
static_assert(ZERQANA_FLAG_NOMINAL == InvoiceFlags::kNominal);
static_assert(ZERQANA_FLAG_EXPORT == InvoiceFlags::kExport);
static_assert(ZERQANA_FLAG_SUMMARY == InvoiceFlags::kSummary);
static_assert(ZERQANA_FLAG_SELF_BILLED == InvoiceFlags::kSelfBilled);
// Five flag names above, so a sixth core flag breaks the build until it is named too.
static_assert(InvoiceFlags::kCount == 5, "a flag without a ZERQANA_FLAG_* name");

static_assert(ZERQANA_ENVIRONMENT_DEVELOPER_PORTAL == number(config::Environment::DeveloperPortal));
static_assert(ZERQANA_ENVIRONMENT_SIMULATION == number(config::Environment::Simulation));
static_assert(ZERQANA_ENVIRONMENT_CORE == number(config::Environment::Core));
// Environments have no code table to count, so the check instead requires that the number one past
// Core decodes to no environment; a new environment placed after Core would make this fail.
static_assert(!config::environment_from_u8(ZERQANA_ENVIRONMENT_CORE + 1), "an environment without a name");

// Outcomes are matched one by one with no count check, so only these three numbers are tied to the
// core.
static_assert(ZERQANA_OUTCOME_UNKNOWN == number(api::ValidationOutcome::Unknown));
static_assert(ZERQANA_OUTCOME_ACCEPTED == number(api::ValidationOutcome::Accepted));
static_assert(ZERQANA_OUTCOME_REJECTED == number(api::ValidationOutcome::Rejected));

// Errors produced in the core reach C with their core code, so each public code must equal the
// core's.
static_assert(ZERQANA_ERROR_INVALID_ARGUMENT == error_code::kInvalidArgument);
static_assert(ZERQANA_ERROR_VALIDATION == error_code::kValidationFailed);
static_assert(ZERQANA_ERROR_PARSE == error_code::kParseFailure);
static_assert(ZERQANA_ERROR_XML == error_code::kXmlFailure);
static_assert(ZERQANA_ERROR_CRYPTO == error_code::kCryptoFailure);
static_assert(ZERQANA_ERROR_IO == error_code::kIoFailure);
static_assert(ZERQANA_ERROR_HTTP == error_code::kHttpFailure);
static_assert(ZERQANA_ERROR_UNAUTHORIZED == error_code::kUnauthorized);
static_assert(ZERQANA_ERROR_INTERNAL == error_code::kInternal);
static_assert(ZERQANA_ERROR_AUTHORITY_REFUSED == error_code::kRefused);
// The C layer also raises its own argument and internal failures; these two lines tie those codes
// to the same public numbers, so both sources of an error report alike.
static_assert(ZERQANA_ERROR_INVALID_ARGUMENT == ffi::common::kInvalidArgument);
static_assert(ZERQANA_ERROR_INTERNAL == ffi::common::kInternalFailure);

}  // namespace
}  // namespace zerqana
