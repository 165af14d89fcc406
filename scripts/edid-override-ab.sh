#!/usr/bin/env bash
# Times monitor edit and monitor export against edid-decode of the EDID they write, as whole
# processes (scripts/time-commands.py), to standard output and to a file. Usage:
#   scripts/edid-override-ab.sh [RUNS] [EDID]
# The build's vidsyn (build/bin) is timed; EDID defaults to the example monitor.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-40}
edid=${2:-$here/examples/edid/GSM446F-18E294411824.txt}
vidsyn=$here/build/bin/vidsyn
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$vidsyn" machine new "$scratch/pc" >/dev/null
"$vidsyn" --machine "$scratch/pc" monitor import "$edid" --install >/dev/null 2>&1
"$vidsyn" --machine "$scratch/pc" monitor export "$scratch/exported.bin" >/dev/null 2>&1
"$vidsyn" monitor edit "$edid" --name Edited -o "$scratch/edited.bin" >/dev/null
python3 "$here/scripts/time-commands.py" "$runs" \
    "edid-decode $scratch/edited.bin" \
    "$vidsyn monitor edit $edid --name Edited -o -" \
    "$vidsyn monitor edit $edid --name Edited -o $scratch/edited.bin" \
    "edid-decode $scratch/exported.bin" \
    "$vidsyn --machine $scratch/pc monitor export -" \
    "$vidsyn --machine $scratch/pc monitor export $scratch/exported.bin" \
    "$vidsyn monitor export -"
