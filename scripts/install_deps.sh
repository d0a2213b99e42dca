#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building and testing need,
# when any is missing. Run as root on a fresh Debian 12 machine.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev libutfcpp-dev libplist-dev pkg-config
  openjdk-17-jdk-headless junit5 python3
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
    grep -q 'install ok installed' || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
