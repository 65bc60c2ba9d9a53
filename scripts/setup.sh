#!/usr/bin/env bash
# Installs the Debian packages the build needs, but only those that are missing,
# so a second run costs a dpkg query and nothing more.
set -euo pipefail

needed=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
        qt6-base-dev qt6-svg-dev libgl-dev libxcb1-dev xvfb xauth libgmime-3.0-dev clang
        libclang-rt-14-dev xxd time fonts-dejavu-core dpkg-dev file xdotool xclip ccache)

missing=()
for pkg in "${needed[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
