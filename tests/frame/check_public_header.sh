#!/bin/sh
# Compiles the umbrella header as strict C99 and C11 and as C++98, C++11 and C++20 with every
# warning an error, and the named numbers (ZERQANA_FLAG_*, ZERQANA_ERROR_*, ...) in use with
# conversion and sign warnings on; checks that an ignored result record is a compile error
# under -Werror (and that the marking can be switched off), and that every exported function
# has a comment of its own.
# Usage: check_public_header.sh <c compiler> <c++ compiler> <include dir>
set -eu
cc=$1
cxx=$2
include=$3
src='#include "zerqana.h"
int main(void) { return 0; }'
printf '%s\n' "$src" | "$cc" -std=c99 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c -
printf '%s\n' "$src" | "$cc" -std=c11 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c -
printf '%s\n' "$src" | "$cxx" -std=c++98 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c++ -
printf '%s\n' "$src" | "$cxx" -std=c++11 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c++ -
printf '%s\n' "$src" | "$cxx" -std=c++20 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c++ -
# Where the compiler lacks the attribute the macro is empty; a caller may empty it too.
printf '%s\n' "$src" | "$cc" -std=c99 -pedantic -Werror -Wall -Wextra -DZERQANA_WARN_UNUSED_RESULT= \
  -I"$include" -fsyntax-only -x c -

# The named numbers go where the functions take them and compare with what they answer
# without a warning, also under -Wconversion and -Wsign-compare (and in a C++ template, where
# a signed code would meet the unsigned answer): flags combined with | into the uint8_t
# parameter, an error code against zerqana_BindingError_code.
names='#include "zerqana.h"
#ifdef __cplusplus
template <class A, class B> static bool same(A a, B b) { return a == b; }
#else
#define same(a, b) ((a) == (b))
#endif
int main(void) {
  zerqana_OptionalText none = {0, 0, false};
  zerqana_InvoiceBuilderResult b = zerqana_InvoiceBuilder_new(ZERQANA_INVOICE_KIND_CREDIT_NOTE,
      ZERQANA_INVOICE_SUB_TYPE_SIMPLIFIED, none, none, none, none);
  zerqana_Result r = zerqana_InvoiceBuilder_flags(b.u.value, ZERQANA_FLAG_EXPORT | ZERQANA_FLAG_SUMMARY);
  zerqana_Result c = zerqana_InvoiceBuilder_set_vat_category(b.u.value, ZERQANA_VAT_CATEGORY_ZERO_RATED);
  zerqana_ConfigResult e = zerqana_Config_new(ZERQANA_ENVIRONMENT_SIMULATION);
  int ok = same(zerqana_BindingError_code(r.u.error), ZERQANA_ERROR_INVALID_ARGUMENT) &&
           same(zerqana_InvoiceData_flags_raw(0), ZERQANA_FLAG_EXPORT | ZERQANA_FLAG_SUMMARY) &&
           same(zerqana_InvoiceData_invoice_type_kind(0), ZERQANA_INVOICE_KIND_TAX_INVOICE) &&
           same(zerqana_Config_env(e.u.value), ZERQANA_ENVIRONMENT_CORE) && c.is_ok;
  return ok ? 0 : 1;
}'
strict='-pedantic -Werror -Wall -Wextra -Wconversion -Wsign-compare -Wsign-conversion'
printf '%s\n' "$names" | "$cc" -std=c99 $strict -I"$include" -fsyntax-only -x c -
for std in c++98 c++11 c++20; do
  printf '%s\n' "$names" | "$cxx" -std=$std $strict -I"$include" -fsyntax-only -x c++ -
done

# (compiled, not only parsed: the C front end reports an ignored result when it compiles)
ignored='#include "zerqana.h"
int main(void) { zerqana_Config_new(1); return 0; }'
for lang in c c++; do
  compiler=$cc
  [ "$lang" = c++ ] && compiler=$cxx
  if printf '%s\n' "$ignored" | "$compiler" -Werror -I"$include" -c -o /dev/null -x "$lang" - 2>/dev/null; then
    echo "an ignored result record compiles without a warning ($lang)" >&2
    exit 1
  fi
done

# Every ZERQANA_EXPORT declaration follows a comment that ends on the line before it.
missing=$(awk 'FNR == 1 { prev = "" }
  /^ZERQANA_EXPORT/ && prev !~ /\*\/[[:space:]]*$/ { print FILENAME ":" FNR ": " $0 }
  { prev = $0 }' "$include"/zerqana.h "$include"/zerqana/*.h)
if [ -n "$missing" ]; then
  echo "exported functions without a comment of their own:" >&2
  echo "$missing" >&2
  exit 1
fi

# Every function that returns a result record carries ZERQANA_WARN_UNUSED_RESULT.
unmarked=$(grep -n -E '^ZERQANA_EXPORT zerqana_[A-Za-z0-9_]*Result ' "$include"/zerqana.h "$include"/zerqana/*.h || true)
if [ -n "$unmarked" ]; then
  echo "functions returning a result record without ZERQANA_WARN_UNUSED_RESULT:" >&2
  echo "$unmarked" >&2
  exit 1
fi
