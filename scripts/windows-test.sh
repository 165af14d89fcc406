#!/usr/bin/env bash
# The Windows stage of the test command: builds VSYNCTL.DLL, tavkhw.dll, INSTALL.EXE and the
# harnesses with MinGW-w64, and runs them under Wine against the vidsyn tool of the normal
# build (scripts/wine/wine_test.py says what is checked).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" windows
[[ -x "$root/build/bin/vidsyn" ]] || bash "$root/scripts/build.sh" normal
python3 "$root/scripts/wine/wine_test.py" --root "$root" --tool "$root/build/bin/vidsyn" \
  --bin "$root/build-windows/bin" --bin32 "$root/build-windows-32/bin" "$@"
