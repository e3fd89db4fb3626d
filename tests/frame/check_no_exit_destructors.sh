#!/bin/sh
# Fails when the shared library registers a destructor to run at exit (a call of, or an
# optimised jump to, __cxa_atexit or atexit: a static object with a destructor, at
# namespace scope or in a function). Per-thread destructors (__cxa_thread_atexit) are
# the library's own business and not looked for.
# Such a destructor runs before the exit handlers a host registered earlier (and, for a
# library loaded with dlopen, before those registered before the load), which may still
# call the library: everything the library keeps for the process is never destroyed.
# Usage: check_no_exit_destructors.sh <path to libzerqana.so>
set -eu
lib=$1
callers=$(objdump -d --no-show-raw-insn -C "$lib" |
  awk '/^[0-9a-f]+ <.*>:$/ { fn = $0 } /(call|jmp)[^<]*<(__cxa_atexit|atexit)(@plt)?>/ { print fn }' | sort -u)
if [ -n "$callers" ]; then
  echo "functions registering destructors to run at exit:" >&2
  printf '%s\n' "$callers" >&2
  exit 1
fi
