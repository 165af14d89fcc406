#!/usr/bin/env bash
# Fails when a library file includes a layer above its own, reaches outside the library, or
# lies outside every layer folder. The layers are given lowest first; vidsyn/vidsyn.h, the
# exported entries and their caller records, counts as the records layer, and
# vidsyn/library_host.h, the start on a platform, as the service layer that implements it.
# Usage: check_layer_includes.sh SOURCE_DIR LAYER...
set -euo pipefail
root=$1
shift
declare -A rank
for i in $(seq 1 $#); do rank[${!i}]=$i; done

layer_of() {  # PATH under vidsyn/ -> its layer, or nothing
  case $1 in
    vidsyn/vidsyn.h) echo records ;;
    vidsyn/library_host.h) echo service ;;
    vidsyn/*/*) local folder=${1#vidsyn/}; folder=${folder%%/*}
                [[ -n ${rank[$folder]:-} ]] && echo "$folder" ;;
  esac
}

status=0
cd "$root"
while IFS= read -r file; do
  own=$(layer_of "$file")
  if [[ -z $own ]]; then
    echo "$file: lies outside the layer folders ($*)"
    status=1
    continue
  fi
  while IFS=: read -r line included; do
    case $included in
      vidsyn/*) ;;
      *) echo "$file:$line: includes \"$included\", which is not part of the library"
         status=1; continue ;;
    esac
    target=$(layer_of "$included")
    if [[ -z $target ]]; then
      echo "$file:$line: includes \"$included\", which lies outside the layer folders"
      status=1
    elif (( rank[$target] > rank[$own] )); then
      echo "$file:$line: the $own layer includes \"$included\" of the $target layer above it"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find vidsyn -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if (( status == 0 )); then
  echo "every library file includes only its own layer and the layers below it ($*)"
fi
exit $status
