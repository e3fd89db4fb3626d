#!/bin/sh
# Compiles the umbrella header as strict C99 and C11 and as C++98, C++11 and C++20 with every
# warning an error; checks that an ignored result record is a compile error under -Werror
# (and that the marking can be switched off), and that every exported function has a
# comment of its own.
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
