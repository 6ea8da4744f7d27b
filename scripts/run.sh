#!/usr/bin/env bash
# Installs what is missing, builds, starts the local stand-in of the cloud service and
# runs the client against it, signed in to a demo channel through a launch URL. The
# service stops when the client ends.
#
#   scripts/run.sh [--channel NUMBER] [--login] [--update] [--speech FILE] [program arguments...]
#
#   --channel NUMBER  the demo channel to sign in to (default 100001, live scene "alone";
#                     100002 goes live in RTC mode through TRTC, 100003 through UCloud,
#                     100004 through Agora)
#   --login           open the sign-in dialog instead of signing in automatically
#   --update          the service offers a newer version, so the update dialog opens first
#   --speech FILE     the microphone hears FILE (a WAVE file, or 16 kHz mono 16-bit raw
#                     sound as pocketsphinx's recordings are), played again and again: a
#                     PulseAudio server of this run's own plays it into a null sink whose
#                     monitor is the default input. Channel 100004 shows speech captions
#                     at the bottom of the picture once "Speech to text" is On in the
#                     settings' General page.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

channel=100001
login=0
update=0
speech=
args=()
while [[ $# -gt 0 ]]; do
	case "$1" in
	--channel) channel="$2"; shift 2 ;;
	--login) login=1; shift ;;
	--update) update=1; shift ;;
	--speech) speech="$(realpath "$2")"; shift 2 ;;
	-h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
	*) args+=("$1"); shift ;;
	esac
done

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

state="$build/local-service-run"
bundle="$build/bin/cacert.pem"
KORVO_WEB_CHANNEL_SCRIPT="$build/share/qwebchannel.js" \
	"$root/tools/local-service/start.sh" "$state" >/dev/null
# At the end the program trusts the system's CAs alone again.
speech_pids=()
trap 'cp /etc/ssl/certs/ca-certificates.crt "$bundle" || true; "$root/tools/local-service/stop.sh" "$state"
	((${#speech_pids[@]})) && kill "${speech_pids[@]}" 2>/dev/null || true' EXIT
echo "Local service running; its state and log are in $state"

if [[ -n "$speech" ]]; then
	[[ -r "$speech" ]] || { echo "Cannot read $speech" >&2; exit 2; }
	pulse="$state/pulse"
	rm -rf "$pulse"
	mkdir -p "$pulse"
	HOME="$pulse" XDG_RUNTIME_DIR="$pulse" PULSE_RUNTIME_PATH="$pulse" pulseaudio -n --daemonize=no \
		--exit-idle-time=-1 --use-pid-file=no \
		-L "module-native-protocol-unix socket=$pulse/native auth-anonymous=1" \
		-L "module-null-sink sink_name=speech_sink" >"$pulse/log" 2>&1 &
	speech_pids+=($!)
	export PULSE_SERVER="unix:$pulse/native"
	for _ in $(seq 100); do [[ -S "$pulse/native" ]] && break; sleep 0.1; done
	pactl set-default-source speech_sink.monitor
	format=()
	[[ "$speech" == *.raw ]] && format=(--raw --rate=16000 --channels=1 --format=s16le)
	(while paplay "${format[@]}" --device=speech_sink "$speech"; do sleep 1; done) &
	speech_pids+=($!)
	echo "The microphone hears $speech (PulseAudio server $PULSE_SERVER);" \
		"switch captions on in the settings' General page (Speech to text: On)"
fi
if [[ -s "$state/rtmp/port" ]]; then
	echo "CDN streams go to its RTMP server; watch one with:" \
		"ffplay rtmp://127.0.0.1:$(cat "$state/rtmp/port")/live/s<channel number>"
fi
admin="http://127.0.0.1:$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["admin_port"])' "$state/service.json")"
echo "RTC rooms (channels 100002 to 100004, room c<number>): make a simulated guest join," \
	"publish, mute or leave with" \
	"curl -d '{\"roomId\":\"c$channel\",\"uid\":\"9001\",\"action\":\"join\"}' $admin/admin/rtc/user" \
	"(tools/local-service/README.md lists the RTC room's admin routes)"

# The demo channels and the teacher's password of each, from the service itself.
channels="$(curl -sf "$admin/admin/signin/channels")"
echo "Demo channels (number, live scene, teacher password, guest password):"
/usr/bin/python3 -c '
import json, sys
for number, channel in json.loads(sys.argv[1])["channels"].items():
    roles = {role: password for password, role in channel["passwords"].items()}
    print("  %s  %-9s  %-8s  %s" % (number, channel["liveScene"], roles.get("teacher", "-"),
                                     roles.get("guest", "-")))
' "$channels"
password="$(/usr/bin/python3 -c '
import json, sys
channel = json.loads(sys.argv[1])["channels"].get(sys.argv[2])
if channel:
    print(next(p for p, role in channel["passwords"].items() if role == "teacher"))
' "$channels" "$channel")"
if [[ $login -eq 0 && -z "$password" ]]; then
	echo "No demo channel $channel" >&2
	exit 2
fi
if [[ $update -eq 1 ]]; then
	curl -sf -X POST "$admin/admin/update" -d '{"needUpdate": true}' >/dev/null
	echo "The service offers a newer version"
fi

# For this run the client trusts the system's CAs and the local service's own.
cat /etc/ssl/certs/ca-certificates.crt "$state/ca.pem" >"$bundle"
export KORVOLIVE_ENDPOINTS="$state/endpoints.ini"
# A HOME of this run for the web engine's certificates; the user's own home stays known.
source "$root/scripts/local-run-environment.sh"
local_run_environment "$state"

if [[ $login -eq 0 ]]; then
	echo "Signing in to channel $channel through the launch URL korvolive://$channel&***"
	args=("korvolive://$channel&$password" "${args[@]}")
else
	echo "Sign in with a demo channel and its password"
fi

program="$build/bin/korvolive64"
status=0
if [[ -z "${DISPLAY:-}" ]]; then
	xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "${args[@]}" || status=$?
else
	"$program" "${args[@]}" || status=$?
fi
exit "$status"
