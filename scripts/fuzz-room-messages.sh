#!/usr/bin/env bash
# Builds the room message fuzzer with clang and libFuzzer in a build folder of its own and
# runs it. Usage: scripts/fuzz-room-messages.sh [runs] (default 200000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${1:-200000}"
export CCACHE_DIR="${CCACHE_DIR:-$root/.cache/ccache}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DKORVO_FUZZ=ON
cmake --build "$build" -j "$(nproc)" --target room_message_fuzz
mkdir -p "$build/tests/fuzz/corpus-work"
QT_QPA_PLATFORM=offscreen "$build/bin/room_message_fuzz" -runs="$runs" -seed=1 -max_len=2048 \
	"$build/tests/fuzz/corpus-work" "$root/tests/fuzz/corpus"
