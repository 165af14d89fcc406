#!/usr/bin/env bash
# Builds the tool and runs it on the bundled example machine (a private copy of it).
# Usage: scripts/run-example.sh [vidsyn arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" normal >/dev/null
if (($# == 0)); then
  set -- profile get 'C:\WINDOWS\TAVK\TIMING\MONITOR.INI' MONITOR
fi
exec "$root/build/bin/vidsyn" "$@"
