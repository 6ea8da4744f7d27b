#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
# One X server for the whole run: tests labelled "display" use it, the rest stay offscreen.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
	ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
