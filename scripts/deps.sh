#!/usr/bin/env bash
# Installs the Debian 12 packages the game builds and tests with; does nothing
# when they are all there already, so it is safe to run again. Further package names
# given as arguments are installed the same way (the web build names its own).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  nlohmann-json3-dev libglm-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libstb-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core
  fonts-league-spartan
  gnuplot-nox
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  # Another install on the machine may hold apt's lock: wait for it rather than fail.
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
fi
