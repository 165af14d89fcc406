#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [normal|sanitize|fuzz|windows]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
if [[ $kind == windows ]]; then bash "$root/scripts/setup.sh" windows; else bash "$root/scripts/setup.sh"; fi
jobs=${JOBS:-$(nproc)}
case "$kind" in
  normal)   dir=build;          args=() ;;
  sanitize) dir=build-sanitize; args=(-DVIDSYN_SANITIZE=ON -DVIDSYN_BENCH=OFF) ;;
  fuzz)     dir=build-fuzz;     args=(-DVIDSYN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14) ;;
  windows)  dir=build-windows;  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
  *) echo "usage: $0 [normal|sanitize|fuzz|windows]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/$dir" -G Ninja -DVIDSYN_WERROR=ON "${args[@]}" >/dev/null
cmake --build "$root/$dir" -j "$jobs"
