#!/usr/bin/env bash
# stop.sh STATE_DIR: stops the RTMP server that start.sh started with this STATE_DIR.
set -euo pipefail
state="${1:?usage: stop.sh STATE_DIR}"
pidfile="$state/nginx.pid"
[[ -s "$pidfile" ]] || exit 0
pid="$(cat "$pidfile")"

is_ours() {
	[[ -r "/proc/$pid/cmdline" ]] &&
		tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "nginx: master.*$state/nginx.conf"
}

if is_ours; then
	# Fast shutdown: open connections are dropped, as a server that goes away would.
	kill -TERM "$pid"
	for _ in $(seq 1 100); do
		is_ours || break
		sleep 0.05
	done
	if is_ours; then
		kill -KILL "$pid"
	fi
fi
rm -f "$pidfile"
