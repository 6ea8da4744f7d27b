#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are not installed yet.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

wanted=$(grep -v -e '^#' -e '^[[:space:]]*$' "$here/packages.txt")
if ! command -v npm >/dev/null 2>&1; then
	wanted="$wanted nodejs npm"
fi

missing=()
for pkg in $wanted; do
	status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
	[[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
	echo "Installing: ${missing[*]}"
	if [[ $(id -u) -ne 0 ]]; then
		SUDO=sudo
	else
		SUDO=
	fi
	$SUDO apt-get update -q
	DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The npm socket.io server and client the socket.io tests and benchmark run against,
# pinned by their lockfile. Skipped while node_modules matches the lockfile.
peers="$here/../tests/socketio/peers"
if [[ ! -f "$peers/node_modules/.package-lock.json" ||
	"$peers/package-lock.json" -nt "$peers/node_modules/.package-lock.json" ]]; then
	(cd "$peers" && npm ci --no-audit --no-fund)
fi
