#!/usr/bin/env bash
# Draws the participant list's connecting animation,
# data/korvolive-studio/images/gif/connecting.gif: three dots that light up in turn inside a
# 40 x 24 rounded button, on the list's background colour (GIF has no soft transparency).
# Needs ImageMagick. Run again after changing the colours of the theme.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/data/korvolive-studio/images/gif/connecting.gif"
background="#1a1c21"
button="#2b2e36"
dim="#4a5060"
lit="#2f7cf6"
frames=6

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Drawn at four times the size and scaled down, for smooth edges.
for ((i = 0; i < frames; i++)); do
	args=()
	for dot in 0 1 2; do
		colour="$dim"
		# Each dot is lit for two frames, one after the other.
		if ((dot == i / 2)); then colour="$lit"; fi
		x=$((56 + dot * 24))
		args+=(-fill "$colour" -draw "circle $x,48 $((x + 8)),48")
	done
	convert -size 160x96 "xc:$background" -fill "$button" \
		-draw "roundrectangle 0,0 159,95 16,16" "${args[@]}" \
		-resize 40x24 "$work/frame$(printf %02d "$i").png"
done
mkdir -p "$(dirname "$out")"
convert -delay 15 -loop 0 "$work"/frame*.png -layers Optimize "$out"
echo "$out"
