#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
# The benchmarks are not run here: scripts/build.sh builds them.
BUILD_BENCHMARKS=0 "$root/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
export LIBGL_ALWAYS_SOFTWARE=1

# The libFuzzer run over the room's inbound messages needs a clang build of its own; it
# runs a fixed number of inputs from a fixed seed. It builds and runs beside the tests, which
# mostly wait on servers and clocks, at the lowest priority. Extra arguments (a CTest
# filter) skip it.
fuzz_status=0
fuzz_pid=
if (($# == 0)); then
	echo "Fuzzing the room's inbound messages beside the tests (clang build in ${FUZZ_BUILD_DIR:-$root/build-fuzz})"
	nice -n 19 "$root/scripts/fuzz-room-messages.sh" 20000 >"$build/room-message-fuzz.log" 2>&1 &
	fuzz_pid=$!
fi

cd "$build"
# One X server for the whole run: tests labelled "display" use it, the rest stay offscreen.
ctest_status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
	ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@" || ctest_status=$?
if ((ctest_status != 0)) && [[ -f Testing/Temporary/LastTest.log ]]; then
	# The failed checks again, at the end, where a shortened log still shows them.
	echo "Failed checks:"
	{
		grep -a -A 8 -E ': Failure$' Testing/Temporary/LastTest.log
		grep -a -E '^\[  FAILED  \] .*\(|Segmentation fault|Aborted|\*\*\*Timeout' \
			Testing/Temporary/LastTest.log
	} | head -n 200 || true
fi
# CTest's summary stays the last words of a run that passed: the fuzzer speaks on failure.
if [[ -n "$fuzz_pid" ]]; then
	wait "$fuzz_pid" || fuzz_status=$?
	if ((fuzz_status != 0)); then
		tail -n 20 "$build/room-message-fuzz.log"
		echo "Room message fuzzing failed ($fuzz_status); see $build/room-message-fuzz.log"
	fi
fi
((ctest_status == 0 && fuzz_status == 0))
