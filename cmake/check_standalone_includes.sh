#!/usr/bin/env bash
# Fails when a file of a self-contained folder includes a project file outside it: every
# quoted include of FOLDER's files must name a file in FOLDER (or in one of the ALSO folders).
# Usage: check_standalone_includes.sh SOURCE_DIR FOLDER [ALSO...]
set -euo pipefail
root=$1
folder=$2
shift 2
cd "$root"
status=0
while IFS= read -r file; do
  while IFS=: read -r line included; do
    ok=0
    for allowed in "$folder" "$@"; do
      [[ $included == "$allowed"/* ]] && ok=1
    done
    if (( ! ok )); then
      echo "$file:$line: includes \"$included\", which lies outside $folder/ ($*)"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if (( status == 0 )); then
  echo "every $folder file includes only files of $folder/ $*"
fi
exit $status
