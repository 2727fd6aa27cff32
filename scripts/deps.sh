#!/usr/bin/env bash
# Installs with apt-get whatever the build, the tests and the benchmarks need
# and this machine lacks. A stamp skips the check when the list is unchanged.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config dpkg-dev  # build and packaging
  lld                                        # the faster linker
  libgtest-dev                               # tests
  clang libclang-rt-14-dev                   # fuzzers and sanitizers under clang
  ffmpeg sox                                 # test media and reference tools
  gstreamer1.0-tools gstreamer1.0-plugins-bad  # GStreamer's mpeg2enc: test video with its own matrices
  hyperfine time                             # benchmarks
  libpng-dev                                 # duvview's PNG output
  qt6-base-dev qt6-multimedia-dev            # the two GUI programs
  qt6-base-private-dev                       # window tests that queue input as a display does
  qt6-svg-dev                                # kelmuxw's built-in icon, drawn from its SVG
  xvfb xauth fonts-dejavu-core               # GUI tests and screenshots
  fonts-noto-mono                            # "monospace" as most desktops resolve it
  openbox wmctrl                             # the programs on a real display, closed as a user does
  xdg-utils libfile-mimeinfo-perl            # desktop associations (judged in tests)
  libglib2.0-bin                             # gio: the desktop's type guess and launcher in tests
  shared-mime-info desktop-file-utils
  pulseaudio pulseaudio-utils python3-numpy  # sound output tests
)

stamp=/var/tmp/kelmux-deps-$(printf '%s\n' "${packages[@]}" | md5sum | cut -c1-12)
[ -f "$stamp" ] && exit 0

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
touch "$stamp"
