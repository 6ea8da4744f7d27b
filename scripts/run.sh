#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in of the cloud service and
# runs the client against it. The service stops when the client ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

state="$build/local-service-run"
bundle="$build/bin/cacert.pem"
KORVO_WEB_CHANNEL_SCRIPT="$build/share/qwebchannel.js" \
	"$root/tools/local-service/start.sh" "$state" >/dev/null
# At the end the program trusts the system's CAs alone again.
trap 'cp /etc/ssl/certs/ca-certificates.crt "$bundle" || true; "$root/tools/local-service/stop.sh" "$state"' EXIT
echo "Local service running; its state and log are in $state"
if [[ -s "$state/rtmp/port" ]]; then
	echo "CDN streams go to its RTMP server; watch one with:" \
		"ffplay rtmp://127.0.0.1:$(cat "$state/rtmp/port")/live/s<channel number>"
fi
admin="http://127.0.0.1:$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["admin_port"])' "$state/service.json")"
echo "RTC rooms (channel 100003): make a simulated guest join, publish, mute or leave with" \
	"curl -d '{\"roomId\":\"c100003\",\"uid\":\"guest-1\",\"action\":\"join\"}' $admin/admin/rtc/user" \
	"(tools/local-service/README.md lists the RTC room's admin routes)"

# For this run the client trusts the system's CAs and the local service's own.
cat /etc/ssl/certs/ca-certificates.crt "$state/ca.pem" >"$bundle"
export KORVOLIVE_ENDPOINTS="$state/endpoints.ini"
# The web engine trusts the CAs of $HOME/.pki/nssdb: a HOME of this run whose database
# trusts the service's CA, with the program's own folders where they always are.
export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}"
export XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
web_home="$state/web-home"
mkdir -p "$web_home/.pki"
rm -rf "$web_home/.pki/nssdb"
cp -r "$state/nssdb" "$web_home/.pki/nssdb"
export HOME="$web_home"

program="$build/bin/korvolive64"
status=0
if [[ -z "${DISPLAY:-}" ]]; then
	xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@" || status=$?
else
	"$program" "$@" || status=$?
fi
exit "$status"
