#!/usr/bin/env bash
# start.sh STATE_DIR [PORT]: starts an RTMP server (nginx with Debian's RTMP module) on
# 127.0.0.1 in the background, with its configuration, pid and logs in STATE_DIR, and
# returns once it accepts connections. Without PORT it takes a free one; the port it
# listens on is written to STATE_DIR/port. A server left running in STATE_DIR is stopped
# first.
#
# Applications: "live" takes streams from 127.0.0.1 and plays them to anyone
# (rtmp://127.0.0.1:PORT/live/NAME); "closed" refuses every publisher.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
state="${1:?usage: start.sh STATE_DIR [PORT]}"
port="${2:-}"
mkdir -p "$state"
state="$(cd "$state" && pwd)"
module=/usr/lib/nginx/modules/ngx_rtmp_module.so
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

if [[ ! -x "$nginx_bin" || ! -f "$module" ]]; then
	echo "nginx with the RTMP module is not installed (scripts/install-deps.sh)" >&2
	exit 1
fi

"$here/stop.sh" "$state"

free_port() {
	/usr/bin/python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

accepts() {
	/usr/bin/python3 -c 'import socket, sys
s = socket.socket()
s.settimeout(0.2)
sys.exit(0 if s.connect_ex(("127.0.0.1", int(sys.argv[1]))) == 0 else 1)' "$1"
}

write_config() {
	cat >"$state/nginx.conf" <<CONF
load_module $module;
daemon on;
worker_processes 1;
pid $state/nginx.pid;
error_log $state/error.log info;
events {
	worker_connections 128;
}
rtmp {
	server {
		listen 127.0.0.1:$1;
		chunk_size 4096;
		application live {
			live on;
			record off;
			allow publish 127.0.0.1;
			deny publish all;
			allow play all;
		}
		application closed {
			live on;
			deny publish all;
		}
	}
}
CONF
}

# A port taken between choosing and binding is chosen again.
for attempt in 1 2 3 4 5; do
	[[ -n "${2:-}" ]] || port="$(free_port)"
	write_config "$port"
	rm -f "$state/nginx.pid"
	if "$nginx_bin" -p "$state" -c "$state/nginx.conf" -e "$state/error.log" 2>>"$state/error.log"; then
		for _ in $(seq 1 100); do
			if [[ -s "$state/nginx.pid" ]] && accepts "$port"; then
				echo "$port" >"$state/port"
				echo "rtmp server on rtmp://127.0.0.1:$port/live (state in $state)"
				exit 0
			fi
			sleep 0.05
		done
	fi
	"$here/stop.sh" "$state"
	[[ -z "${2:-}" ]] || break
done
echo "the rtmp server did not start:" >&2
tail -n 20 "$state/error.log" >&2 || true
exit 1
