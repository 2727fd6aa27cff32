#!/usr/bin/env bash
# Builds the Debian package of a build folder, checks that apt could install it
# on this machine, installs it into a scratch root with dpkg and runs the
# installed programs from there: the console tools, a Wavory conversion, the
# kelmux GUI started and asked to end, and the desktop files judged by the
# desktop's own tools.
#   tests/install/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
gui=
trap '[ -z "$gui" ] || kill -KILL "$gui" 2>/dev/null; rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/*.deb)
echo "package: $(basename "$deb")"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# Every dependency is one this machine's package system can satisfy. The Qt
# libraries are among them, found by dpkg-shlibdeps in the programs.
apt-get install --simulate -qq "$deb" >/dev/null
for qt in libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6; do
  dpkg-deb -f "$deb" Depends | grep -q "\b$qt\b" || { echo "no dependency on $qt"; exit 1; }
done
# The desktop's caches are rebuilt by the triggers of shared-mime-info,
# desktop-file-utils and the icon theme: the only maintainer scripts are
# CPack's ldconfig calls for the library in /usr/lib. No default application
# is set for anyone.
dpkg-deb -e "$deb" "$work/control"
for script in "$work"/control/*; do
  case $(basename "$script") in
    control | md5sums) ;;
    postinst | postrm) test -z "$(grep -v -e '^#!' -e '^set -e$' -e '^if \[' -e '^\s*ldconfig$' \
      -e '^fi$' -e '^$' "$script")" || { cat "$script"; exit 1; } ;;
    *) echo "maintainer file: $script"; exit 1 ;;
  esac
done
if dpkg-deb -c "$deb" | grep -E 'mimeapps\.list|defaults\.list'; then exit 1; fi

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no other packages: its dependencies were checked above.
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$deb" \
  >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
dpkg --root="$root" -s kelmux | grep -qx 'Status: install ok installed'

installed="$root/usr/bin/kelmux"
test "$("$installed" h | head -n 1)" = "kelmux Version 1.00 10/01/1999"
for page in kelmux duvview kelmuxw wavory; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
  test -z "$warnings" || { echo "$page.1: $warnings"; exit 1; }
done
"$root/usr/bin/duvview" --help >/dev/null
# ADPCM encoding goes through the installed lomenc library.
sox -n -r 22050 -c 1 -b 16 "$work/tone.wav" synth 0.2 sine 440
"$installed" e -a "$work/tone.wav" "$work/tone.ads"
test "$("$installed" i "$work/tone.ads" | sed -n 2p)" = "data type             : 4bit ADPCM"
# The installed programs that load the library (kelmux, and kelmuxw once its
# encode page calls the encoder) load the installed one, not the build's.
for program in kelmux kelmuxw; do
  if [ $program = kelmux ] || readelf -d "$root/usr/bin/$program" | grep -q 'NEEDED.*liblomenc'; then
    loaded=$(ldd "$root/usr/bin/$program" | awk '/liblomenc/ { print $3 }')
    test "$(realpath "$loaded")" = "$(realpath "$root/usr/lib/liblomenc.so")"
  fi
done

# Wavory converts the ADPCM file back to WAV; sox reads the result: 22050 Hz
# mono, the encoder's leading silent block and the 4410 samples filled up to
# 158 blocks, 159 x 28 = 4452 samples.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
wavory="$root/usr/bin/wavory"
"$wavory" -platform offscreen "$work/tone.ads" "$work/back.wav" /OTWAVU
test "$(soxi -c "$work/back.wav")" = 1
test "$(soxi -r "$work/back.wav")" = 22050
test "$(soxi -s "$work/back.wav")" = 4452

# The kelmux GUI opens a file on its Info page, as its desktop entry starts
# it. Once it catches SIGTERM its window is up; asked to end, it closes as the
# close box does: status 0, settings stored.
"$root/usr/bin/kelmuxw" -platform offscreen "$work/tone.ads" &
gui=$!
caught=0
for _ in $(seq 500); do
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$gui/status" 2>/dev/null || true)
  if [ -n "$mask" ] && (((0x$mask >> 14) & 1)); then
    caught=1
    break
  fi
  sleep 0.02
done
test "$caught" = 1 || { echo "kelmuxw never got ready"; exit 1; }
kill -TERM "$gui"
status=0
wait "$gui" || status=$?
gui=
test "$status" = 0 || { echo "kelmuxw ended with status $status"; exit 1; }
grep -q '^OutputFolder=' "$XDG_CONFIG_HOME/Tenvar Development/kelmux GUI.ini"

# Desktop entries, their icons, and the MIME types.
share="$root/usr/share"
for entry in kelmuxw wavory; do
  desktop-file-validate "$share/applications/$entry.desktop"
  grep -qx "Exec=$entry %f" "$share/applications/$entry.desktop"
  icon=$(sed -n 's/^Icon=//p' "$share/applications/$entry.desktop")
  xmllint --noout "$share/icons/hicolor/scalable/apps/$icon.svg"
done
xmllint --noout "$share/mime/packages/kelmux.xml"
export XDG_DATA_HOME="$share"
update-mime-database "$share/mime"

# Every kind is named by the installed types, from files our programs wrote;
# a copy with a name that tells nothing is known by its header where it has one.
"$installed" c "$source_dir/samples/intro.m2v" -d "$work" >/dev/null
"$wavory" -platform offscreen "$work/tone.ads" "$work/tone.wuk" /OTWUKC
"$wavory" -platform offscreen "$work/tone.ads" "$work/tone.lom" /OTLOMC
printf 'zms\n\tstream video:0\n\t\tinput "%s"\n\tend\n\tstream adpcm:0\n\t\tinput "%s"\n\tend\nend\n' \
  "$source_dir/samples/intro.m2v" "$work/tone.ads" >"$work/movie.mux"
"$installed" m "$work/movie.mux" -d "$work" >/dev/null
for kind in vas stz xa2; do printf 'x' >"$work/a.$kind"; done
while read -r file type header; do
  found=$(xdg-mime query filetype "$work/$file")
  test "$found" = "$type" || { echo "$file: $found, not $type"; exit 1; }
  if [ "$header" = header ]; then
    cp "$work/$file" "$work/renamed.bin"
    found=$(xdg-mime query filetype "$work/renamed.bin")
    test "$found" = "$type" || { echo "$file as renamed.bin: $found, not $type"; exit 1; }
  fi
done <<TYPES
movie.zms video/x-qel-zms header
intro.duv video/x-qel-duv header
tone.ads audio/x-qel-ads header
tone.wuk audio/x-qel-ads header
tone.lom audio/x-qel-lom header
movie.mux text/x-qel-mux header
a.vas audio/x-qel-vas none
a.stz audio/x-qel-stz none
a.xa2 audio/x-qel-xa2 none
TYPES
echo "installed and ran: $installed, $wavory, $root/usr/bin/kelmuxw"
