#!/usr/bin/env bash
# Runs the examples of README.md as a reader types them. Usage:
#   check_readme_examples.sh README.md BINARY_DIR
#
# Every line of a fenced block opened with ```sh is one example; other blocks are not run. A
# line is run by bash in a scratch folder that holds `examples` (the source tree's) and `build`
# (the build tree), with the build's programs first on PATH and HOME a folder of its own, so
# `vidsyn ...`, `build/bin/vidsyn ...`, `vidsyn machine new ~/my-pc` and `cp -r examples/machine
# DIR` work as written. A line must exit 0, or with N when it ends in "# exit status N"; a line
# that ends in "# (not run)" is skipped. Standard input is empty. Each line gets 60 seconds.
#
# The examples must write nothing into a checkout they are run in: after the last one, the
# scratch folder holds nothing beside `examples`, `build` and the home folder, and nothing
# under `examples` has changed.
set -uo pipefail
readme=$1
binary_dir=$(cd "$2" && pwd)
source_dir=$(cd "$(dirname "$readme")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ln -s "$source_dir/examples" "$scratch/examples"
ln -s "$binary_dir" "$scratch/build"
mkdir "$scratch/home"
export HOME=$scratch/home
export PATH="$binary_dir/bin:$PATH"
examples_state() { (cd "$source_dir/examples" && find . -printf '%p %y %s %T@\n' | sort); }
examples_before=$(examples_state)

failures=0
examples=0
in_block=0
line_number=0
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
  output=$(cd "$scratch" && timeout 60 bash -c "$line" </dev/null 2>&1)
  status=$?
  if [[ $status -ne $expected ]]; then
    failures=$((failures + 1))
    echo "README.md:$line_number: exit status $status, expected $expected: $line"
    echo "$output" | head -n 20 | sed 's/^/    /'
  fi
done <"$readme"

left=$(cd "$scratch" && find . -mindepth 1 -maxdepth 1 ! -name examples ! -name build ! -name home)
if [[ -n $left ]]; then
  failures=$((failures + 1))
  echo "README.md: the examples left files in the folder they ran in:" $left
fi
changed=$(diff <(echo "$examples_before") <(examples_state))
if [[ -n $changed ]]; then
  failures=$((failures + 1))
  echo "README.md: the examples changed examples/:"
  echo "$changed" | head -n 20 | sed 's/^/    /'
fi
echo "$examples examples run, $failures failed"
[[ $failures -eq 0 && $examples -gt 0 ]]
