#!/usr/bin/env bash
# Builds everything and runs all tests: the normal build, the Windows build under Wine, the
# address+undefined sanitizer build, and the profile-engine fuzzer for about 30 seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

bash "$root/scripts/build.sh" normal
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure

bash "$root/scripts/windows-test.sh"

bash "$root/scripts/build.sh" sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure

bash "$root/scripts/fuzz.sh" "${VIDSYN_FUZZ_SECONDS:-30}"
