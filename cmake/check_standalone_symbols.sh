#!/usr/bin/env bash
# Fails when an archive refers to a symbol of the library, the simulated PC or the tool
# (namespaces vidsyn, simpc, vidsyn_tool; the library's exported C entries): a
# self-contained library must link on its own. Usage: check_standalone_symbols.sh ARCHIVE.a
set -euo pipefail
archive=$1
defined=$(nm --defined-only "$archive" | awk 'NF == 3 {print $3}' | sort -u)
undefined=$(nm -u "$archive" | awk 'NF == 2 {print $2}' | sort -u)
external=$(comm -23 <(echo "$undefined") <(echo "$defined"))
bad=$(echo "$external" | grep -E '^_Z(N|NK)?[0-9]*(6vidsyn|5simpc|11vidsyn_tool)|^_ZN(K)?(6vidsyn|5simpc|11vidsyn_tool)|^(vidsyn_|Vsc|VSC)' || true)
if [[ -n $bad ]]; then
  echo "$(basename "$archive") refers to code outside itself:"
  echo "$bad" | c++filt
  exit 1
fi
echo "$(basename "$archive") refers to nothing of the library, the simulated PC or the tool"
