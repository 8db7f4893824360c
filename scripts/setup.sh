#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12 (netpbm:
# the image tests read written BMP and TGA files with its converters).
# Idempotent: only missing packages are installed, with one apt-get update;
# the web packages (three.js, the browser test driver) come from npm by the
# versions locked in package-lock.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build make pkg-config libgtest-dev
  libcurl4-openssl-dev openssl
  chromium locales
  libpng-dev libgif-dev libjpeg62-turbo-dev libtiff-dev
  netpbm
  unzip p7zip-full libzip-dev
  libfltk1.3-dev libfontconfig-dev libx11-dev xvfb fonts-ipafont-gothic
  # scripts/fuzz.sh: clang with its libFuzzer runtime, llvm-symbolizer for readable stacks
  clang libclang-rt-14-dev llvm
  # bench/fans races GLU's tessellator
  libglu1-mesa-dev
)
# Node.js may come from elsewhere than Debian (with its own npm): only
# install Debian's when the commands are missing.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale that writes numbers with a decimal comma: the tests run the number
# readers and writers under it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: the locale de_DE.UTF-8 is missing (run as root to generate it)" >&2
    exit 1
  fi
  localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi

if ! cmp -s package-lock.json node_modules/.tw-installed-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.tw-installed-lock
fi
