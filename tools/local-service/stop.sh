#!/usr/bin/env bash
# stop.sh STATE_DIR [--kill]: stops the local service that start.sh started with this
# STATE_DIR (SIGTERM: it closes its connections; --kill: SIGKILL at once, a crash whose
# clients hear no goodbye). Its service.json is kept as service.last.json, so that
# `start.sh STATE_DIR --again` brings it back on the same ports with the same certificate.
set -euo pipefail
state="${1:?usage: stop.sh STATE_DIR [--kill]}"
signal=TERM
[[ "${2:-}" != --kill ]] || signal=KILL
pidfile="$state/service.pid"
[ -f "$pidfile" ] || exit 0
pid="$(cat "$pidfile")"

is_ours() {
	[ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "korvo_service serve"
}

if is_ours; then
	kill "-$signal" "$pid"
	for _ in $(seq 1 50); do
		is_ours || break
		sleep 0.1
	done
	if is_ours; then
		kill -KILL "$pid"
	fi
fi
if [ -f "$state/service.json" ]; then
	mv -f "$state/service.json" "$state/service.last.json"
fi
rm -f "$pidfile"
# The service's RTMP server, should the service have gone without stopping it.
"$(dirname "$0")/../rtmp-server/stop.sh" "$state/rtmp"
