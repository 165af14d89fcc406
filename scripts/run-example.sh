#!/usr/bin/env bash
# Builds the tool and runs it on the bundled example machine (a private copy of it). Without
# arguments it sets 1024x768x16, as a display driver does, and shows what the mode set did.
# Usage: scripts/run-example.sh [vidsyn arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" normal >/dev/null
if (($# == 0)); then
  set -- set 1024x768x16
fi
exec "$root/build/bin/vidsyn" "$@"
