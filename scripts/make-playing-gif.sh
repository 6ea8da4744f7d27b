#!/usr/bin/env bash
# Draws the play-list's playing animation, data/korvolive-studio/images/gif/playing.gif:
# three bars that rise and fall out of step, 16 x 16 on a clear ground (the rows under it
# alternate their colours). Needs ImageMagick. Run again after changing the theme's blue.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/data/korvolive-studio/images/gif/playing.gif"
bar="#2f7cf6"
frames=8
# Height of each bar per frame, in quarters of the drawing's 64 pixels.
heights=("4 9 6" "6 12 4" "9 14 7" "12 10 10" "14 6 13" "11 4 10" "8 7 7" "5 11 5")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Drawn at four times the size and scaled down; GIF keeps only clear or solid pixels.
for ((i = 0; i < frames; i++)); do
	args=()
	read -r -a bars <<<"${heights[$i]}"
	for b in 0 1 2; do
		x=$((8 + b * 18))
		top=$((64 - bars[b] * 4))
		args+=(-draw "rectangle $x,$top $((x + 11)),63")
	done
	convert -size 64x64 xc:none -fill "$bar" "${args[@]}" -filter point -resize 16x16 \
		-channel A -threshold 50% +channel "$work/frame$(printf %02d "$i").png"
done
mkdir -p "$(dirname "$out")"
convert -delay 12 -loop 0 -dispose background "$work"/frame*.png "$out"
echo "$out"
