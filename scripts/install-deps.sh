#!/usr/bin/env bash
# Installs every Debian 12 package Wavelot needs to build, test and make its
# test fixtures. Safe to run more than once: apt-get skips what is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  juce-modules-source
  libmp3lame-dev libflac-dev libvorbis-dev libogg-dev
  libpng-dev libjpeg-dev zlib1g-dev libcurl4-openssl-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libgl-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  sox libsox-fmt-mp3 ffmpeg espeak-ng flite festival festvox-kallpc16k lame twolame flac vorbis-tools opus-tools rubberband-cli ccache
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us pocketsphinx time curl
  libfftw3-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All Wavelot build dependencies are installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
