#!/usr/bin/env bash
# Builds the Debian package of a build folder, checks that apt could install it
# on this machine, installs it into a scratch root with dpkg and runs the
# installed programs from there.
#   tests/install/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/*.deb)
echo "package: $(basename "$deb")"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# Every dependency is one this machine's package system can satisfy.
apt-get install --simulate -qq "$deb" >/dev/null

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no other packages: its dependencies were checked above.
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$deb" \
  >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
dpkg --root="$root" -s kelmux | grep -qx 'Status: install ok installed'

installed="$root/usr/bin/kelmux"
test "$("$installed" h | head -n 1)" = "kelmux Version 1.00 10/01/1999"
test -f "$root/usr/share/man/man1/kelmux.1"
test -f "$root/usr/share/man/man1/duvview.1"
"$root/usr/bin/duvview" --help >/dev/null
# ADPCM encoding goes through the installed lomenc library.
sox -n -r 22050 -c 1 -b 16 "$work/tone.wav" synth 0.2 sine 440
"$installed" e -a "$work/tone.wav" "$work/tone.ads"
test "$("$installed" i "$work/tone.ads" | sed -n 2p)" = "data type             : 4bit ADPCM"
if [ -e "$root/usr/lib/liblomenc.so" ]; then
  # The installed program loads the installed library, not the build's.
  loaded=$(ldd "$installed" | awk '/liblomenc/ { print $3 }')
  test "$(realpath "$loaded")" = "$(realpath "$root/usr/lib/liblomenc.so")"
fi
echo "installed and ran: $installed"
