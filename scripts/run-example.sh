#!/usr/bin/env bash
# Builds the vidsyn tool, and only what it needs, and runs it on the bundled example machine (a
# private copy of it). Without arguments it sets 1024x768x16, as a display driver does, and
# shows what the mode set did. The build's progress goes to standard error, the tool's report
# to standard output.
# Usage: scripts/run-example.sh [vidsyn arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
echo "building build/bin/vidsyn ..." >&2
cmake -S "$root" -B "$root/build" -G Ninja -DVIDSYN_WERROR=ON >/dev/null
cmake --build "$root/build" --target vidsyn_tool -j "${JOBS:-$(nproc)}" >&2
echo "built; to run it as vidsyn, as the README's examples do: export PATH=\"$root/build/bin:\$PATH\"" >&2
if (($# == 0)); then
  set -- set 1024x768x16
fi
exec "$root/build/bin/vidsyn" "$@"
