#pragma once

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QPushButton;

// The drawing tools that the document drawing panel and the scene drawing bar share: pen,
// rectangle and line in one exclusive group (integer property "shape": 1 pen, 2 line,
// 3 rectangle), a clear button, and "colorFrame" with seven colours in another exclusive
// group (integer property "color", 0xBBGGRR; black is 1). Built into the given frame, whose
// widgets own the buttons. GUI thread.
class DrawToolButtons
{
public:
	// With separator, a thin line closes the colours.
	DrawToolButtons(QFrame *drawFrame, bool separator);

	// The tool button of a stored shape: 2 line, 3 rectangle, anything else the pen.
	QAbstractButton *ToolButtonFor(long long shape) const;
	// The colour button of a stored colour; red for a colour that is not listed.
	QAbstractButton *ColourButtonFor(long long colour) const;
	static int ShapeOf(QAbstractButton *button);
	static int ColourOf(QAbstractButton *button);

	QButtonGroup *toolGroup = nullptr;
	QButtonGroup *colorGroup = nullptr;
	QPushButton *penButton = nullptr;
	QPushButton *rectButton = nullptr;
	QPushButton *lineButton = nullptr;
	QPushButton *clearButton = nullptr;
	QFrame *colorFrame = nullptr;
	QPushButton *redColorBtn = nullptr;
};
