#!/bin/sh
# Compiles the umbrella header as strict C99 and as C++ with every warning an error.
# Usage: check_public_header.sh <c compiler> <c++ compiler> <include dir>
set -eu
cc=$1
cxx=$2
include=$3
src='#include "zerqana.h"
int main(void) { return 0; }'
printf '%s\n' "$src" | "$cc" -std=c99 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c -
printf '%s\n' "$src" | "$cc" -std=c11 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c -
printf '%s\n' "$src" | "$cxx" -std=c++11 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c++ -
printf '%s\n' "$src" | "$cxx" -std=c++20 -pedantic -Werror -Wall -Wextra -I"$include" -fsyntax-only -x c++ -
