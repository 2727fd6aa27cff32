#!/usr/bin/env bash
# Configures and builds one flavour into its own folder.
#   scripts/build.sh release|sanitize|fuzz [targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true

case "$flavour" in
  release)  dir=build;          args=(-DCMAKE_BUILD_TYPE=Release) ;;
  # -O1 with line tables: what the sanitizers need for exact reports, at about
  # half the compile time of -O2 -g.
  sanitize) dir=build-sanitize; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMUX_SANITIZE=ON
                                      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
                                      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG") ;;
  # -O1, as libFuzzer's own guide builds its targets (the fuzz options add -g).
  fuzz)     dir=build-fuzz;     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMUX_FUZZ=ON
                                      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                                      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
                                      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG") ;;
  *) echo "usage: $0 release|sanitize|fuzz [targets...]" >&2; exit 2 ;;
esac

# The release and sanitizer builds share the test media: they are made once.
if [ "$flavour" != fuzz ]; then
  args+=("-DKELMUX_MEDIA_DIR=$root/build-media")
fi

# lld links the hundred test programs in a third of ld's time.
if command -v ld.lld >/dev/null; then
  for kind in EXE SHARED MODULE; do args+=("-DCMAKE_${kind}_LINKER_FLAGS=-fuse-ld=lld"); done
fi

# The project's own builds take every warning as an error.
cmake -S "$root" -B "$root/$dir" -G Ninja -DKELMUX_WERROR=ON "${args[@]}" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$root/$dir" --target "$@"
else
  cmake --build "$root/$dir"
fi
