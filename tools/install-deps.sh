#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing cofrix needs.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest
  libcrypto++-dev libicu-dev zlib1g-dev libpcre2-dev
  libwxgtk3.2-dev libgtk-3-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev libopenjp2-7-dev libmng-dev libraw-dev libwmf-dev
  libfontconfig-dev fonts-dejavu-core
  libexiv2-dev libexempi-dev libexpat1-dev libimage-exiftool-perl
  libcpprest-dev libjsoncpp-dev libcurl4-openssl-dev libssl-dev openssl
  binutils-mingw-w64-x86-64 cpp
  clang libclang-rt-14-dev
  tango-icon-theme
  xvfb xauth x11-apps x11-utils xdotool xclip imagemagick netpbm libopenjp2-tools
  libjpeg-turbo-progs libtiff-tools gifsicle libgs-common
  desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin
  ccache openbox gdb mold python3
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(7zip libvips-tools hyperfine exiv2)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
