#!/usr/bin/env bash
# Takes the screenshots of the program's windows in the Dark theme under a private Xvfb
# (the tests named *_screenshots_test, the device dialog's, the main-view swap's, the
# share panels', the screen share's and the class windows', against the local service), into
# <build>/screenshots, and copies the ones the README shows into docs/screenshots.
# Builds first. Extra arguments go to scripts/build.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

# The pictures the README shows, by name in <build>/screenshots.
readme_shots=(sign-in main-window main-view-guest document-player system-settings devices-microphone
	interaction-grid share-toolbar share-region share-tip stage-connection share-camera-panel
	class-window-topclass class-window-ppt class-full-screen)

"$root/scripts/build.sh" "$@"
rm -rf "$build/screenshots"
(cd "$build" && xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
	ctest --output-on-failure -R \
	'_screenshots_test$|^device_settings_test$|^main_view_swap_test$|^share_panels_test$|^screen_share_test$|^class_windows_test$')

mkdir -p "$root/docs/screenshots"
for shot in "${readme_shots[@]}"; do
	cp "$build/screenshots/$shot.png" "$root/docs/screenshots/$shot.png"
done
echo "Screenshots in $build/screenshots; README pictures in docs/screenshots"
