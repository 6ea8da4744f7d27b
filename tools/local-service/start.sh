#!/usr/bin/env bash
# start.sh STATE_DIR [serve options]: starts the local service in the background with its
# state (ca.pem, endpoints.ini, service.json, service.log) in STATE_DIR and returns once it
# answers. A service left running in STATE_DIR by an earlier run is stopped first. With
# --again it comes back as the one stop.sh stopped last: the same ports and certificate
# (its log goes on in the same service.log).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
state="${1:?usage: start.sh STATE_DIR [serve options]}"
shift
mkdir -p "$state"
state="$(cd "$state" && pwd)"

"$here/stop.sh" "$state"
rm -f "$state/service.json"
again=false
for option in "$@"; do
	[[ "$option" != --again ]] || again=true
done
$again || : >"$state/service.log"

# Own session and no inherited descriptors, so the caller (a CTest fixture, or a test that
# restarts the service and whose output CTest reads) is not kept waiting on the service:
# whatever the caller left open beyond the standard three is closed first.
(
	for fd in /proc/$BASHPID/fd/*; do
		fd=${fd##*/}
		if ((fd > 2)); then
			eval "exec $fd>&-" 2>/dev/null || true
		fi
	done
	PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}" exec setsid /usr/bin/python3 -m \
		korvo_service serve --state-dir "$state" "$@" >>"$state/service.log" 2>&1 </dev/null
) &
pid=$!
echo "$pid" >"$state/service.pid"

for _ in $(seq 1 300); do
	if [ -s "$state/service.json" ]; then
		cat "$state/service.log"
		exit 0
	fi
	if ! kill -0 "$pid" 2>/dev/null; then
		echo "local service failed to start:" >&2
		cat "$state/service.log" >&2
		exit 1
	fi
	sleep 0.1
done
echo "local service did not get ready within 30 s:" >&2
cat "$state/service.log" >&2
exit 1
