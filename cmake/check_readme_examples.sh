#!/usr/bin/env bash
# Runs the examples of the README and of the guide as a reader types them. Usage:
#   check_readme_examples.sh SOURCE_DIR BINARY_DIR [FILE...]
#
# FILEs are paths inside SOURCE_DIR; without them, README.md and every docs/*.md, so a page
# added to the guide is checked without naming it anywhere. Every line of a fenced block opened
# with ```sh is one example; other blocks are not run. The examples of each page run in a
# scratch folder of their own that holds `examples` (the source tree's) and `build` (the build
# tree), with the build's programs first on PATH and HOME a folder of its own, so `vidsyn ...`,
# `build/bin/vidsyn ...`, `vidsyn machine new ~/my-pc` and `cp -r examples/machine DIR` work as
# written, and a page never depends on what another page's examples left. A line must exit 0,
# or with N when it ends in "# exit status N"; a line that ends in "# (not run)" is skipped.
# Standard input is empty. Each line gets 60 seconds.
#
# The examples must write nothing into a checkout they are run in: after a page's last one,
# its scratch folder holds nothing beside `examples`, `build` and the home folder, and nothing
# under `examples` has changed.
set -uo pipefail
source_dir=$(cd "$1" && pwd)
binary_dir=$(cd "$2" && pwd)
shift 2
if [[ $# -gt 0 ]]; then
  pages=("$@")
else
  pages=(README.md)
  for page in "$source_dir"/docs/*.md; do
    [[ -e $page ]] && pages+=("docs/${page##*/}")
  done
fi

export PATH="$binary_dir/bin:$PATH"
examples_state() { (cd "$source_dir/examples" && find . -printf '%p %y %s %T@\n' | sort); }
examples_before=$(examples_state)

failures=0
examples=0
scratch=
trap 'rm -rf "$scratch"' EXIT

# Runs the examples of one page; counts them in `examples` and the faults in `failures`.
run_page() {
  local page=$1
  scratch=$(mktemp -d)
  ln -s "$source_dir/examples" "$scratch/examples"
  ln -s "$binary_dir" "$scratch/build"
  mkdir "$scratch/home"
  local in_block=0 line_number=0 line expected output status
  while IFS= read -r line || [[ -n $line ]]; do
    line_number=$((line_number + 1))
    if [[ $in_block -eq 0 ]]; then
      [[ $line =~ ^\`\`\`sh[[:space:]]*$ ]] && in_block=1
      continue
    fi
    if [[ $line =~ ^\`\`\` ]]; then
      in_block=0
      continue
    fi
    [[ -z ${line// /} || $line =~ \#\ \(not\ run\)[[:space:]]*$ ]] && continue
    expected=0
    [[ $line =~ \#\ exit\ status\ ([0-9]+)[[:space:]]*$ ]] && expected=${BASH_REMATCH[1]}
    examples=$((examples + 1))
    output=$(cd "$scratch" && HOME=$scratch/home timeout 60 bash -c "$line" </dev/null 2>&1)
    status=$?
    if [[ $status -ne $expected ]]; then
      failures=$((failures + 1))
      echo "$page:$line_number: exit status $status, expected $expected: $line"
      echo "$output" | head -n 20 | sed 's/^/    /'
    fi
  done <"$source_dir/$page"

  local left
  left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 1 ! -name examples ! -name build ! -name home)
  if [[ -n $left ]]; then
    failures=$((failures + 1))
    echo "$page: the examples left files in the folder they ran in:" $left
  fi
  rm -rf "$scratch"
  scratch=
}

for page in "${pages[@]}"; do
  if [[ ! -f $source_dir/$page ]]; then
    failures=$((failures + 1))
    echo "$page: no such page"
    continue
  fi
  run_page "$page"
done

changed=$(diff <(echo "$examples_before") <(examples_state))
if [[ -n $changed ]]; then
  failures=$((failures + 1))
  echo "the examples changed examples/:"
  echo "$changed" | head -n 20 | sed 's/^/    /'
fi
echo "$examples examples run in ${#pages[@]} pages, $failures failed"
[[ $failures -eq 0 && $examples -gt 0 ]]
