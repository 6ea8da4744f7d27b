#!/usr/bin/env bash
# stop.sh STATE_DIR: stops the local service that start.sh started with this STATE_DIR.
set -euo pipefail
state="${1:?usage: stop.sh STATE_DIR}"
pidfile="$state/service.pid"
[ -f "$pidfile" ] || exit 0
pid="$(cat "$pidfile")"

is_ours() {
	[ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "korvo_service serve"
}

if is_ours; then
	kill -TERM "$pid"
	for _ in $(seq 1 50); do
		is_ours || break
		sleep 0.1
	done
	if is_ours; then
		kill -KILL "$pid"
	fi
fi
rm -f "$pidfile" "$state/service.json"
# The service's RTMP server, should the service have gone without stopping it.
"$(dirname "$0")/../rtmp-server/stop.sh" "$state/rtmp"
