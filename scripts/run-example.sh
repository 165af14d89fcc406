#!/usr/bin/env bash
# Builds the tool and runs it on the bundled example machine (a private copy of it).
# Usage: scripts/run-example.sh [vidsyn arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" normal >/dev/null
if (($# == 0)); then
  set -- profile get "$root/examples/machine/C/WINDOWS/TAVK/TIMING/TIMING.INI" 640,480,8
fi
exec "$root/build/bin/vidsyn" "$@"
