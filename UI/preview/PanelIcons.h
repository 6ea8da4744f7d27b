#pragma once

class QIcon;

// The scene and source panel's icons, each read once and shared by every row: an SVG icon
// parses its file when made, and a list of many rows would parse it for each. GUI thread.
enum class PanelIcon {
	Add,
	Clear,
	DeleteScene,
	Menu,
	// Off: hidden, on: visible.
	Visibility,
	// Off: unlocked, on: locked.
	Lock,
};

const QIcon &GetPanelIcon(PanelIcon icon);
