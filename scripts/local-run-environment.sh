# The client's environment in a local run against the local service, as a function:
#   source scripts/local-run-environment.sh && local_run_environment STATE
# The web engine trusts the CAs of $HOME/.pki/nssdb, so HOME becomes a folder of the run
# whose database trusts the service's CA (STATE/nssdb). The program's own folders stay
# where they always are, and the user's own home is handed on in KORVOLIVE_USER_HOME:
# the default record folder lies there, not in the run's folder.
local_run_environment() {
	local state="$1"
	export KORVOLIVE_USER_HOME="${KORVOLIVE_USER_HOME:-$HOME}"
	export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}"
	export XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
	export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
	local web_home="$state/web-home"
	mkdir -p "$web_home/.pki"
	rm -rf "$web_home/.pki/nssdb"
	cp -r "$state/nssdb" "$web_home/.pki/nssdb"
	export HOME="$web_home"
}
