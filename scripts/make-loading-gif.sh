#!/usr/bin/env bash
# Draws the sign-in dialog's loading animation, data/korvolive-studio/images/gif/loading.gif:
# a blue arc turning on a dim ring, on the dialog's background colour (GIF has no soft
# transparency). Needs ImageMagick. Run again after changing the colours of the theme.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/data/korvolive-studio/images/gif/loading.gif"
background="#23262d"
ring="#3b3f4a"
arc="#2f7cf6"
frames=12

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < frames; i++)); do
	# An arc of 100 degrees starting at the top, turned a frame's step further each time,
	# drawn as a polyline (ImageMagick 6 fills stroked arc paths).
	points=$(awk -v i="$i" -v n="$frames" 'BEGIN {
		pi = atan2(0, -1); a0 = 2 * pi * i / n - pi / 2
		for (k = 0; k <= 24; k++) {
			a = a0 + k * (100 * pi / 180) / 24
			printf "%.2f,%.2f ", 64 + 44 * cos(a), 64 + 44 * sin(a)
		} }')
	convert -size 128x128 "xc:$background" -fill none \
		-stroke "$ring" -strokewidth 12 -draw "circle 64,64 64,20" \
		-stroke "$arc" -draw "stroke-linecap round stroke-linejoin round polyline $points" \
		-resize 32x32 "$work/frame$(printf %02d "$i").png"
done
mkdir -p "$(dirname "$out")"
convert -delay 8 -loop 0 "$work"/frame*.png -layers Optimize "$out"
echo "$out"
