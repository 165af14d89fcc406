#!/usr/bin/env bash
# Fails when the library archive calls anything outside its own code but the C library's
# plain memory and text routines: no heap (operator new, malloc ...), no exceptions, no
# input or output of its own. Usage: check_library_symbols.sh LIBRARY.a
set -euo pipefail
archive=$1
defined=$(nm --defined-only "$archive" | awk 'NF == 3 {print $3}' | sort -u)
undefined=$(nm -u "$archive" | awk 'NF == 2 {print $2}' | sort -u)
external=$(comm -23 <(echo "$undefined") <(echo "$defined"))
allowed='^(_GLOBAL_OFFSET_TABLE_|mem(cpy|move|set|cmp|chr)|str(len|chr|rchr|pbrk|cmp|ncmp|cpy|ncpy)|v?snprintf|__stack_chk_fail|__cxa_pure_virtual|__cxa_guard_(acquire|release)|_ZTVN10__cxxabiv1.*|__asan_.*|__ubsan_.*|__sanitizer_.*|__tsan_.*|_ZN6vidsyn.*)$'
bad=$(echo "$external" | grep -Ev "$allowed" || true)
if [[ -n $bad ]]; then
  echo "the library reaches outside itself through:"
  echo "$bad"
  exit 1
fi
echo "the library uses only its own code and the C library's memory and text routines"
