#!/usr/bin/env bash
# Builds the Debian packages from the build folder, unpacks them into a scratch root and checks
# them: the three packages (libvidsyn1, libvidsyn-dev, vidsyn) with their version, maintainer
# and dependencies; together the same files as an installation into a prefix, split between
# them as Debian keeps them (shared libraries in the multiarch folder of the runtime package,
# link names, headers and package files in the development package); the library's SONAME;
# compressed manual pages that format cleanly; a copyright file and a compressed changelog in
# each; a program that runs from where the package put it without --machine; and lintian's
# verdict when lintian is installed.
# Usage: debian_package_test.sh BUILD-DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
major=${version%%.*}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/cpack" >/dev/null)
root=$scratch/root
mkdir -p "$root"
declare -A deb
for package in "libvidsyn$major" libvidsyn-dev vidsyn; do
  deb[$package]=$(echo "$scratch/cpack/${package}_${version}_"*.deb)
  file=${deb[$package]}
  [[ -f $file ]] || fail "no ${package}_${version}_*.deb from cpack"
  [[ $(dpkg-deb -f "$file" Package) == "$package" ]] || fail "$file is not named $package"
  [[ $(dpkg-deb -f "$file" Version) == "$version" ]] || fail "$package has another version"
  maintainer=$(dpkg-deb -f "$file" Maintainer)
  [[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ && $maintainer != *example.org* ]] \
    || fail "$package: Maintainer '$maintainer' is no name and address"
  dpkg-deb -x "$file" "$root/$package"
  for doc in copyright changelog.gz; do
    [[ -f $root/$package/usr/share/doc/$package/$doc ]] || fail "$package has no $doc"
  done
  gzip -t "$root/$package/usr/share/doc/$package/changelog.gz" || fail "$package: changelog.gz"
done
dpkg-deb -f "${deb[libvidsyn-dev]}" Depends | grep -qx "libvidsyn$major (= $version)" \
  || fail "libvidsyn-dev does not depend on its library's version"

# Together the packages hold what an installation into a prefix holds, the packages' own
# documentation folders aside.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
# zsh's completion goes to vendor-completions under /usr and to site-functions elsewhere.
listing() {
  (cd "$1" && find . ! -type d | grep -v "^./share/doc/libvidsyn" \
    | sed 's|^./share/zsh/site-functions/|./share/zsh/vendor-completions/|' | sort)
}
merged=$scratch/merged
mkdir -p "$merged"
for package in "${!deb[@]}"; do cp -a "$root/$package/usr/." "$merged/"; done
diff <(listing "$merged") <(listing "$scratch/prefix") \
  || fail "the packages' files differ from the installation's (< packages, > installation)"

runtime=$root/libvidsyn$major/usr
dev=$root/libvidsyn-dev/usr
multiarch=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
runtime_files=$(cd "$runtime" && find . ! -type d ! -path './share/doc/*' | sort | tr '\n' ' ')
[[ $runtime_files == "./$multiarch/libvidsyn-simpc.so.$major ./$multiarch/libvidsyn-simpc.so.$version ./$multiarch/libvidsyn.so.$major ./$multiarch/libvidsyn.so.$version " ]] \
  || fail "libvidsyn$major holds $runtime_files"
soname=$(objdump -p "$runtime/$multiarch/libvidsyn.so.$version" | awk '$1 == "SONAME" {print $2}')
[[ $soname == "libvidsyn.so.$major" ]] || fail "SONAME is '$soname'"
for file in "$multiarch/libvidsyn.so" "$multiarch/libvidsyn.a" "$multiarch/pkgconfig/vidsyn.pc" \
            "$multiarch/cmake/vidsyn/vidsynConfig.cmake" include/vidsyn/vidsyn.h; do
  [[ -e $dev/$file || -L $dev/$file ]] || fail "libvidsyn-dev lacks /usr/$file"
done
grep -qx "prefix=/usr" "$dev/$multiarch/pkgconfig/vidsyn-simpc.pc" \
  || fail "the packaged vidsyn-simpc.pc does not name /usr"
headers=$(cd "$dev/include/vidsyn" && find . -type f | sort | tr '\n' ' ')
[[ $headers == "./library_host.h ./platform/platform.h ./profile/profile_lookup.h ./vidsyn.h " ]] || fail "headers: $headers"

tool=$root/vidsyn/usr
for page in vidsyn vidsyn-installer; do
  file=$tool/share/man/man1/$page.1.gz
  [[ -f $file ]] || fail "/usr/share/man/man1/$page.1.gz is missing"
  warnings=$(zcat "$file" | groff -man -ww -z 2>&1)
  [[ -z $warnings ]] || fail "$page.1 does not format cleanly: $warnings"
done
for page in vidsyn vidsyn-installer; do
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    zcat "$tool/share/man/man1/$page.1.gz" | grep -q "^\.SH \"\?$section\"\?$" \
      || fail "$page.1 has no $section"
  done
done
for command in "monitor import" "monitor export" "timing generate" "machine new"; do
  zcat "$tool/share/man/man1/vidsyn.1.gz" | grep -q "$command" || fail "vidsyn.1 lacks $command"
done
# Where bash-completion and zsh load a package's completion; the README, the guide beside it and
# its picture, without the maintainers' pages.
for file in share/bash-completion/completions/vidsyn share/zsh/vendor-completions/_vidsyn \
            share/doc/vidsyn/README.md share/doc/vidsyn/docs/README.md \
            share/doc/vidsyn/docs/console.md share/doc/vidsyn/docs/picture-640x480x8.png; do
  [[ -f $tool/$file ]] || fail "vidsyn lacks /usr/$file"
done
for file in share/doc/vidsyn/docs/maintaining.md share/doc/vidsyn/docs/performance.md; do
  [[ ! -e $tool/$file ]] || fail "vidsyn holds the maintainers' /usr/$file"
done
[[ $("$tool/bin/vidsyn" --version) == "vidsyn $version" ]] || fail "the packaged vidsyn"
"$tool/bin/vidsyn" modes >/dev/null || fail "the packaged vidsyn cannot run its example"
said=$("$tool/bin/vidsyn" set 640x480x8 + adjust begin + adjust set hpos 60 + adjust end --store)
[[ $said == *"temporary copy of $tool/share/vidsyn/machine,"* ]] \
  || fail "the packaged vidsyn does not name its example machine: $said"

if command -v lintian >/dev/null; then
  lintian --fail-on error "${deb[@]}" >"$scratch/lintian" 2>&1 \
    || fail "lintian reports errors: $(cat "$scratch/lintian")"
fi
echo "Debian packages ${!deb[*]} $version; vidsyn depends on: $(dpkg-deb -f "${deb[vidsyn]}" Depends)"
