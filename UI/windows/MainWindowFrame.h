#pragma once

class BasicMainWindow;
class QWidget;
class ToolButton;

// Builds the frame every main window shares into the window's members, in this order:
// the title bar across the top, the left tool column, the centre page and the right panel
// with the users tab; then sizes and centres the window on the primary screen.
class MainWindowFrame
{
public:
	static void Build(BasicMainWindow &window);
	static void Place(BasicMainWindow &window);
	// A button of the left column: text under a 32-pixel icon, at least 80 x 72.
	static ToolButton *MakeToolButton(QWidget *parent, const char *textKey,
					  const char *normalIcon, const char *hoverIcon);

private:
	static void BuildTitleBar(BasicMainWindow &w);
	static void BuildLeftColumn(BasicMainWindow &w);
	static void BuildCenterPage(BasicMainWindow &w);
	static void BuildRightPanel(BasicMainWindow &w);
};
