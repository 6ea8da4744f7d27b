/*
 * Builds a row of drawing controls inside a given frame and translates between stored numbers and
 * buttons. The constructor makes every widget and writes each tool's or colour's number into a
 * property of its button. ShapeOf and ColourOf read that number back, and ToolButtonFor and
 * ColourButtonFor go the other way to find the button to check for a stored value.
 */
#include "DrawToolButtons.h"
#include "OBSApp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace
{

struct DrawColour {
	const char *name;
	int colour; // 0xBBGGRR
};

// The table gives both the left-to-right order and the stored values. Red is the low byte:
// 0x00AAFF is red FF, green AA, blue 00. Black is 1, so a stored 0 matches no entry and falls back
// to red.
const DrawColour kColours[] = {
    {"redColorBtn", 0x0000FF},   {"purpleColorBtn", 0x7F0055}, {"blueColorBtn", 0xFF0000},
    {"greenColorBtn", 0x00FF00}, {"orangeColorBtn", 0x00AAFF}, {"blackColorBtn", 0x000001},
    {"whiteColorBtn", 0xFFFFFF},
};

// The frame must already have its layout, because the button is added through frame->layout();
// calls therefore also fix the order on screen.
QPushButton *ShapeButton(QFrame *frame, const char *name, const char *tip, int shape)
{
	auto *button = new QPushButton(frame);
	button->setObjectName(name);
	button->setCheckable(true);
	// Icons: as large in a crowded row as in a wide one.
	button->setFixedSize(32, 32);
	button->setToolTip(QTStr(tip));
	button->setCursor(Qt::PointingHandCursor);
	button->setProperty("shape", shape);
	frame->layout()->addWidget(button);
	return button;
}

} // namespace

DrawToolButtons::DrawToolButtons(QFrame *controlFrame, QBoxLayout *controls, bool compact)
{
	openDrawBtn = new QCheckBox(QTStr("Basic.DocumentProperties.Draw"), controlFrame);
	openDrawBtn->setObjectName("openDrawBtn");
	openDrawBtn->setMinimumSize(64, 32);
	controls->addWidget(openDrawBtn, 0, Qt::AlignRight);
	drawFrame = new QFrame(controlFrame);
	drawFrame->setObjectName("drawFrame");
	controls->addWidget(drawFrame);

	// Installs itself as drawFrame's layout, which the ShapeButton calls below depend on.
	auto *layout = new QHBoxLayout(drawFrame);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	toolGroup = new QButtonGroup(drawFrame);
	toolGroup->setExclusive(true);
	penButton = ShapeButton(drawFrame, "penButton", "Basic.DrawProperties.Pen", 1);
	rectButton = ShapeButton(drawFrame, "rectButton", "Basic.DrawProperties.Rectangle", 3);
	lineButton = ShapeButton(drawFrame, "lineButton", "Basic.DrawProperties.Line", 2);
	for (QPushButton *tool : {penButton, rectButton, lineButton})
		toolGroup->addButton(tool);

	// Stays out of toolGroup and is not checkable, so a click on it neither unchecks the current
	// tool nor reaches the tool handler.
	clearButton = new QPushButton(drawFrame);
	clearButton->setObjectName("clearButton");
	clearButton->setFixedSize(32, 32);
	clearButton->setToolTip(QTStr("Basic.DrawProperties.Clear"));
	clearButton->setCursor(Qt::PointingHandCursor);
	layout->addWidget(clearButton);

	colorFrame = new QFrame(drawFrame);
	colorFrame->setObjectName("colorFrame");
	auto *colours = new QHBoxLayout(colorFrame);
	colours->setSpacing(compact ? 6 : 14);
	colours->setContentsMargins(10, 0, compact ? 6 : 0, 0);
	colorGroup = new QButtonGroup(drawFrame);
	colorGroup->setExclusive(true);
	for (const DrawColour &entry : kColours) {
		auto *button = new QPushButton(colorFrame);
		button->setObjectName(entry.name);
		button->setFixedSize(16, 16);
		button->setCheckable(true);
		button->setCursor(Qt::PointingHandCursor);
		button->setProperty("color", entry.colour);
		colours->addWidget(button);
		colorGroup->addButton(button);
		// Remembers the fallback for ColourButtonFor. Without an entry of exactly this value
		// redColorBtn would stay null.
		if (entry.colour == 0x0000FF)
			redColorBtn = button;
	}
	layout->addWidget(colorFrame);
}

QAbstractButton *DrawToolButtons::ToolButtonFor(long long shape) const
{
	if (shape == 2)
		return lineButton;
	if (shape == 3)
		return rectButton;
	return penButton;
}

QAbstractButton *DrawToolButtons::ColourButtonFor(long long colour) const
{
	for (QAbstractButton *button : colorGroup->buttons())
		if (ColourOf(button) == colour)
			return button;
	return redColorBtn;
}

int DrawToolButtons::ShapeOf(QAbstractButton *button)
{
	return button->property("shape").toInt();
}

// Gives 0 for a button that has no "color" property; the button itself must not be null.
int DrawToolButtons::ColourOf(QAbstractButton *button)
{
	return button->property("color").toInt();
}
