#!/usr/bin/env bash
# Fails when a file includes a layer above its own. The layers are given lowest first.
#
# The library (vidsyn/): a file may include only its own layer and the layers below it, nothing
# outside the library, and must lie in a layer folder; vidsyn/vidsyn.h, the exported entries
# and their caller records, counts as the records layer, and vidsyn/library_host.h, the start
# on a platform, as the service layer that implements it.
# The tool (tool/, with --tool): a file's layer is its folder under tool/ (subfolders count as
# their folder), and the files directly in tool/ are the top, above every folder. Only the
# includes of tool files are checked: the library and the simulated PC lie below the whole tool.
# Usage: check_layer_includes.sh SOURCE_DIR LAYER...
#        check_layer_includes.sh SOURCE_DIR --tool FOLDER...
set -euo pipefail
root=$1
shift
top=vidsyn
if [[ ${1:-} == --tool ]]; then
  top=tool
  shift
fi
declare -A rank
for i in $(seq 1 $#); do rank[${!i}]=$i; done
rank[top]=$(($# + 1))

layer_of() {  # PATH under the top folder -> its layer, or nothing
  if [[ $top == tool ]]; then
    case $1 in
      tool/*/*) local folder=${1#tool/}; folder=${folder%%/*}
                [[ -n ${rank[$folder]:-} ]] && echo "$folder" ;;
      tool/*) echo top ;;
    esac
    return 0
  fi
  case $1 in
    vidsyn/vidsyn.h) echo records ;;
    vidsyn/library_host.h) echo service ;;
    vidsyn/*/*) local folder=${1#vidsyn/}; folder=${folder%%/*}
                [[ -n ${rank[$folder]:-} ]] && echo "$folder" ;;
  esac
  return 0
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
      $top/*) ;;
      *) if [[ $top == vidsyn ]]; then
           echo "$file:$line: includes \"$included\", which is not part of the library"
           status=1
         fi
         continue ;;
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
done < <(find "$top" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if (( status == 0 )); then
  echo "every $top file includes only its own layer and the layers below it ($*)"
fi
exit $status
