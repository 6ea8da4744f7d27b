#pragma once

#include <QButtonGroup>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QFrame;
class QPushButton;

// What the document drawing panel and the scene drawing bar share: the draw box
// "openDrawBtn" and "drawFrame" with the tools: pen, rectangle and line in one exclusive
// group (integer property "shape": 1 pen, 2 line, 3 rectangle), a clear button, and
// "colorFrame" with seven colours in another exclusive group (integer property "color",
// 0xBBGGRR; black is 1). The widgets belong to the given control frame. GUI thread.
class DrawToolButtons
{
public:
	// Appends the draw box and the draw frame to the control frame's layout. Compact, the
	// colours stand closer together (a row shared with other controls).
	DrawToolButtons(QFrame *controlFrame, QBoxLayout *controls, bool compact);

	// The groups' clicks to the receiver's tool and colour handlers.
	template <typename Receiver>
	void Connect(Receiver *receiver, void (Receiver::*onTool)(QAbstractButton *),
		     void (Receiver::*onColour)(QAbstractButton *))
	{
		QObject::connect(toolGroup,
				 QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked),
				 receiver, onTool);
		QObject::connect(colorGroup,
				 QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked),
				 receiver, onColour);
	}

	// The tool button of a stored shape: 2 line, 3 rectangle, anything else the pen.
	QAbstractButton *ToolButtonFor(long long shape) const;
	// The colour button of a stored colour; red for a colour that is not listed.
	QAbstractButton *ColourButtonFor(long long colour) const;
	static int ShapeOf(QAbstractButton *button);
	static int ColourOf(QAbstractButton *button);

	QCheckBox *openDrawBtn = nullptr;
	QFrame *drawFrame = nullptr;
	QButtonGroup *toolGroup = nullptr;
	QButtonGroup *colorGroup = nullptr;
	QPushButton *penButton = nullptr;
	QPushButton *rectButton = nullptr;
	QPushButton *lineButton = nullptr;
	QPushButton *clearButton = nullptr;
	QFrame *colorFrame = nullptr;
	QPushButton *redColorBtn = nullptr;
};
