#!/usr/bin/env bash
# Draws loading.gif, the spinner of the web views' loading page: eight dots on a circle
# whose brightness runs round, on the dark theme's background. Needs ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

frames=()
for frame in $(seq 0 7); do
	args=()
	for dot in $(seq 0 7); do
		# The dot "frame" is the brightest; the ones behind it fade out.
		age=$(((frame - dot + 8) % 8))
		level=$((240 - age * 24))
		read -r x y < <(awk -v d="$dot" 'BEGIN { a = d * 3.14159265 / 4;
			printf "%.2f %.2f\n", 32 + 20 * sin(a), 32 - 20 * cos(a) }')
		radius=$((6 - age / 2))
		args+=(-fill "rgb($((level * 47 / 240)),$((level * 124 / 240)),$((level * 246 / 240)))"
			-draw "circle $x,$y $(awk -v x="$x" -v r="$radius" 'BEGIN { printf "%.2f", x + r }'),$y")
	done
	convert -size 64x64 xc:'#1f2127' "${args[@]}" "$work/frame$frame.png"
	frames+=("$work/frame$frame.png")
done
convert -delay 10 -loop 0 "${frames[@]}" -layers Optimize "$here/loading.gif"
