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
"$root/tools/local-service/start.sh" "$state" >/dev/null
# At the end the program trusts the system's CAs alone again.
trap 'cp /etc/ssl/certs/ca-certificates.crt "$bundle" || true; "$root/tools/local-service/stop.sh" "$state"' EXIT
echo "Local service running; its state and log are in $state"

# For this run the client trusts the system's CAs and the local service's own.
cat /etc/ssl/certs/ca-certificates.crt "$state/ca.pem" >"$bundle"
export KORVOLIVE_ENDPOINTS="$state/endpoints.ini"

program="$build/bin/korvolive64"
status=0
if [[ -z "${DISPLAY:-}" ]]; then
	xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@" || status=$?
else
	"$program" "$@" || status=$?
fi
exit "$status"
