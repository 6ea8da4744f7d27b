#!/usr/bin/env bash
# Configures and builds the project into ${BUILD_DIR:-build}.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

# The compiler cache lives outside the tree, so a fresh clone finds what earlier builds of
# any clone on this machine compiled; paths inside the tree count relative to it.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/korvolive64-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
# The benchmarks too, unless BUILD_BENCHMARKS=0 (the tests do not run them).
targets=(all)
if [[ "${BUILD_BENCHMARKS:-1}" != 0 ]]; then
	targets+=(benchmarks)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
