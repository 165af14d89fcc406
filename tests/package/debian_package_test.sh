#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch root and checks
# it: its version, the same files as an installation into a prefix, the library's SONAME, only
# the caller's headers, a manual page that formats cleanly, and a program that runs from where
# the package put it.
# Usage: debian_package_test.sh BUILD-DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/cpack" >/dev/null)
deb=$(echo "$scratch"/cpack/vidsyn_"$version"_*.deb)
[[ -f $deb ]] || fail "no vidsyn_${version}_*.deb from cpack"
[[ $(dpkg-deb -f "$deb" Package) == vidsyn ]] || fail "the package is not named vidsyn"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package has another version"
dpkg-deb -f "$deb" Description | grep -q "License: MIT" || fail "the license is not named"

root=$scratch/root
dpkg -x "$deb" "$root"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
diff <(cd "$root/usr" && find . ! -type d | sort) <(cd "$scratch/prefix" && find . ! -type d | sort) \
  || fail "the package's files differ from the installation's (< package, > installation)"

lib=$root/usr/lib
soname=$(objdump -p "$lib/libvidsyn.so" | awk '$1 == "SONAME" {print $2}')
[[ $soname == "libvidsyn.so.${version%%.*}" ]] || fail "SONAME is '$soname'"
[[ -f $lib/$soname && -f $lib/libvidsyn.a ]] || fail "the shared or the static library is missing"
headers=$(cd "$root/usr/include/vidsyn" && find . -type f | sort | tr '\n' ' ')
[[ $headers == "./library_host.h ./platform/platform.h ./profile/profile_lookup.h ./vidsyn.h " ]] || fail "headers: $headers"
for file in share/man/man1/vidsyn.1 share/doc/vidsyn/copyright lib/cmake/vidsyn/vidsynConfig.cmake \
            lib/pkgconfig/vidsyn.pc share/vidsyn/machine/machine.ini; do
  [[ -f $root/usr/$file ]] || fail "/usr/$file is missing"
done
warnings=$(groff -man -ww -z "$root/usr/share/man/man1/vidsyn.1" 2>&1)
[[ -z $warnings ]] || fail "the manual page does not format cleanly: $warnings"
[[ $("$root/usr/bin/vidsyn" --version) == "vidsyn $version" ]] || fail "the packaged vidsyn"
"$root/usr/bin/vidsyn" modes >/dev/null || fail "the packaged vidsyn cannot run its example"
echo "vidsyn_${version} package: $(dpkg-deb -f "$deb" Depends)"
