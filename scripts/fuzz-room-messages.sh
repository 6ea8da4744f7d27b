#!/usr/bin/env bash
# Builds the room message fuzzer with clang and libFuzzer in a build folder of its own and
# runs it. Usage: scripts/fuzz-room-messages.sh [runs] (default 200000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${1:-200000}"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/korvolive64-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# Line tables are debug information enough for the fuzzer's reports, at a fraction of the
# compile time. The shared precompiled headers are set up and checked with GCC
# (-Winvalid-pch); this clang build parses the headers per source.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
	-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" -DKORVO_FUZZ=ON \
	-DKORVO_PRECOMPILED_HEADERS=OFF
cmake --build "$build" -j "$(nproc)" --target room_message_fuzz
mkdir -p "$build/tests/fuzz/corpus-work"
QT_QPA_PLATFORM=offscreen "$build/bin/room_message_fuzz" -runs="$runs" -seed=1 -max_len=2048 \
	"$build/tests/fuzz/corpus-work" "$root/tests/fuzz/corpus"
