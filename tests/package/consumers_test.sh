#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it from outside the source tree as other
# projects do: a C program built through pkg-config and a C++ program built through
# find_package(vidsyn) run the library on the installed example machine, as they were built
# (no LD_LIBRARY_PATH: the libraries are found through the run paths the package files give);
# the installed programs report the project's version, find the installed example machine
# and make a machine folder from it.
# Usage: consumers_test.sh BUILD-DIR VERSION
set -euo pipefail
build=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

unset LD_LIBRARY_PATH
pc_file=$(find "$prefix" -name vidsyn.pc)
export PKG_CONFIG_PATH=${pc_file%/*}
[[ $(pkg-config --modversion vidsyn) == "$version" ]] || fail "vidsyn.pc has another version"
machine=$(pkg-config --variable=example_machine vidsyn)
[[ -f $machine/machine.ini ]] || fail "vidsyn.pc names no example machine: $machine"

# shellcheck disable=SC2046  # pkg-config's words are meant to be split
cc -std=c11 -Wall -Wextra -Werror -o "$scratch/c_consumer" "$here/c_consumer/driver_and_applet.c" \
  $(pkg-config --cflags --libs vidsyn-simpc)
"$scratch/c_consumer" "$machine" || fail "the C program built through pkg-config does not run"

cmake -S "$here/cmake_consumer" -B "$scratch/cmake_consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/cmake_consumer" >/dev/null
"$scratch/cmake_consumer/driver_and_applet"

for program in vidsyn vidsyn-installer; do
  said=$("$prefix/bin/$program" --version)
  [[ $said == "$program $version" ]] || fail "$program --version says '$said'"
done
"$prefix/bin/vidsyn" machine | grep -qx "machine folder *$prefix/share/vidsyn/machine" \
  || fail "the installed vidsyn does not run on the installed example machine"
"$prefix/bin/vidsyn" machine new "$scratch/mine" >/dev/null
"$prefix/bin/vidsyn" --machine "$scratch/mine" modes >/dev/null \
  || fail "the installed vidsyn does not run on the folder machine new made"
echo "installed package used from outside: C through pkg-config, C++ through find_package"
