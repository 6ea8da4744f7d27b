#!/usr/bin/env bash
# stop-all.sh PARENT_DIR: stops every RTMP server whose state folder lies in PARENT_DIR (the
# servers tests start of their own) and removes the folders: what a killed test left behind.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
parent="${1:?usage: stop-all.sh PARENT_DIR}"
[[ -d "$parent" ]] || exit 0
for state in "$parent"/*/; do
	[[ -d "$state" ]] || continue
	"$here/stop.sh" "${state%/}"
	rm -rf "$state"
done
