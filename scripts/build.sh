#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [normal|sanitize|fuzz|windows]
# (windows: the 64-bit build in build-windows and the 32-bit one in build-windows-32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-normal}
if [[ $kind == windows ]]; then
  bash "$0" windows32  # the 32-bit products, built alongside
fi
if [[ $kind == windows* ]]; then bash "$root/scripts/setup.sh" windows; else bash "$root/scripts/setup.sh"; fi
jobs=${JOBS:-$(nproc)}
case "$kind" in
  normal)   dir=build;          args=() ;;
  sanitize) dir=build-sanitize; args=(-DVIDSYN_SANITIZE=ON -DVIDSYN_BENCH=OFF) ;;
  fuzz)     dir=build-fuzz;     args=(-DVIDSYN_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14) ;;
  windows)  dir=build-windows;  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake") ;;
  windows32) dir=build-windows-32; args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake") ;;
  *) echo "usage: $0 [normal|sanitize|fuzz|windows|windows32]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/$dir" -G Ninja -DVIDSYN_WERROR=ON "${args[@]}" >/dev/null
cmake --build "$root/$dir" -j "$jobs"
