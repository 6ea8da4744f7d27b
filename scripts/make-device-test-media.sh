#!/usr/bin/env bash
# Makes the device dialog's test sound and placeholder picture in data/korvolive-studio:
# testMusic.mp3, a 2-second 440 Hz tone (stereo, 44.1 kHz) that fades in and out so the
# repeat does not click, and default_background.jpg, a plain dark 1280 x 720 picture
# (#1e2026) shown where the camera would be. Needs ffmpeg.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/data/korvolive-studio"

ffmpeg -hide_banner -loglevel error -y \
	-f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
	-af "volume=0.5,afade=t=in:d=0.05,afade=t=out:st=1.95:d=0.05,aformat=channel_layouts=stereo" \
	-c:a libmp3lame -b:a 96k -map_metadata -1 "$out/testMusic.mp3"
ffmpeg -hide_banner -loglevel error -y \
	-f lavfi -i "color=c=0x1e2026:s=1280x720:d=1" -frames:v 1 -q:v 3 \
	-map_metadata -1 "$out/default_background.jpg"
