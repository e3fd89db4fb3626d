#!/bin/sh
# Fails when the shared library registers a destructor to run at exit or at a thread's end
# (a call of, or an optimised jump to, __cxa_atexit, atexit or __cxa_thread_atexit: a static
# or thread_local object with a destructor, at namespace scope or in a function).
# A destructor run at exit runs before the exit handlers a host registered earlier (and, for
# a library loaded with dlopen, before those registered before the load), which may still
# call the library: everything the library keeps for the process is never destroyed.
# A thread_local object's destructor is registered when the object is made, and one made by
# a call from a host's pthread key destructor, after the C library has run the thread's C++
# destructors, is never run: what a thread keeps is freed by the library's own pthread key
# instead (core/src/thread_cache.h).
# Usage: check_no_exit_destructors.sh <path to libzerqana.so>
set -eu
lib=$1
callers=$(objdump -d --no-show-raw-insn -C "$lib" |
  awk '/^[0-9a-f]+ <.*>:$/ { fn = $0 } /(call|jmp)[^<]*<(__cxa_atexit|atexit|__cxa_thread_atexit(_impl)?)(@plt)?>/ { print fn }' | sort -u)
if [ -n "$callers" ]; then
  echo "functions registering destructors to run at exit or at a thread's end:" >&2
  printf '%s\n' "$callers" >&2
  exit 1
fi
