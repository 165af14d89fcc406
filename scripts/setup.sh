#!/usr/bin/env bash
# Installs the Debian packages the build needs (when run as root), or prints the command that
# would. Sourced by the other scripts; safe to run again.
# Usage: scripts/setup.sh [windows]: with "windows", the cross compiler and Wine with its
# X server and window tools for the Windows build and its test.
set -euo pipefail

VIDSYN_PACKAGES=(cmake ninja-build g++ clang-14 libclang-rt-14-dev pkg-config
                 googletest libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
                 nlohmann-json3-dev libinih-dev tmux dpkg-dev groff-base
                 xcvt libedit-dev python3 strace edid-decode zsh
                 libcpp-httplib-dev)
if [[ ${1:-} == windows ]]; then
  VIDSYN_PACKAGES=(cmake ninja-build python3 g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64
                   wine wine32:i386 fonts-wine xvfb xdotool)
  # Wine's 32-bit loader, for the 32-bit products, is a package of the i386 architecture.
  if [[ $(id -u) -eq 0 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
fi

missing=()
for package in "${VIDSYN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
    || missing+=("$package")
done
# The applet's browser test drives Debian's chromium; where it cannot be installed the test
# says so and is skipped, and nothing else depends on it.
VIDSYN_BROWSER_PACKAGES=(chromium chromium-driver python3-selenium)
if [[ ${1:-} != windows ]]; then
  browser_missing=()
  for package in "${VIDSYN_BROWSER_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || browser_missing+=("$package")
  done
  if ((${#browser_missing[@]})) && [[ $(id -u) -eq 0 ]]; then
    echo "installing: ${browser_missing[*]}" >&2
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "${browser_missing[@]}" >/dev/null; } \
      || echo "could not install ${browser_missing[*]}: the browser test will be skipped" >&2
  elif ((${#browser_missing[@]})); then
    echo "for the browser test: sudo apt-get install -y ${browser_missing[*]}" >&2
  fi
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing packages; as root, run: apt-get install -y ${missing[*]}" >&2
    echo "(for example: sudo apt-get install -y ..., or su -c 'apt-get install -y ...')" >&2
    exit 1
  fi
fi
