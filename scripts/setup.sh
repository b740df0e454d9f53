#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and fuzzing need.
# Idempotent: does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libncurses-dev libpng-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libmuparser-dev libboost-math-dev
  clang libclang-rt-14-dev clang-format
  tmux python3 libsixel-bin locales
  # The manual pages and the Debian package: their checks, dpkg-shlibdeps and cpack's helpers.
  man-db groff-base mandoc lintian dpkg-dev file
  # The plot in real terminals: xterm as a VT340 (sixel) and kitty under a virtual X server.
  xvfb xfonts-base xterm kitty libgl1-mesa-dri fonts-dejavu-core xdotool imagemagick x11-apps
  # Report plots: vector and anti-aliased output in a real font.
  libcairo2-dev libfontconfig-dev
  # High-precision checks of a fit's digits.
  libboost-dev
  # Test oracles and benchmark references: PDF checks, statistics, spreading batches, gnuplot.
  qpdf poppler-utils python3-statsmodels parallel gnuplot-nox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
  $sudo apt-get update
fi
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
  # Stale package lists: refresh once and try again.
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
