#include "StatusButton.h"
#include "ToolButton.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace
{

// One small icon file per state, each a colour of its own.
class IconFiles
{
public:
	IconFiles()
	{
		for (const auto &entry : colours) {
			for (int side : {16, 32}) {
				QImage image(side, side, QImage::Format_RGB32);
				image.fill(entry.second);
				image.save(Path(entry.first, side));
			}
		}
	}
	// The state's colour in a file of 16 (or another size) pixels a side.
	QString Path(const char *state, int side = 16) const
	{
		return dir.filePath(QString(state) + (side == 16 ? "" : QString("-%1").arg(side)) +
				    ".png");
	}
	// The state whose colour the button's icon shows; "none" for an empty icon.
	std::string Shown(const QAbstractButton &button) const
	{
		if (button.icon().isNull())
			return "none";
		QRgb pixel = button.icon().pixmap(16, 16).toImage().pixel(8, 8);
		for (const auto &entry : colours) {
			if (QColor(entry.second).rgb() == pixel)
				return entry.first;
		}
		return "other";
	}

private:
	QTemporaryDir dir;
	const std::map<const char *, Qt::GlobalColor> colours = {
	    {"normal", Qt::red},        {"hover", Qt::green},   {"checked", Qt::blue},
	    {"checkedHover", Qt::cyan}, {"disabled", Qt::gray},
	};
};

void Send(QWidget *widget, QEvent::Type type)
{
	if (type == QEvent::MouseButtonRelease) {
		QMouseEvent release(type, QPointF(4, 4), Qt::LeftButton, Qt::NoButton,
				    Qt::NoModifier);
		QApplication::sendEvent(widget, &release);
		return;
	}
	QEvent event(type);
	QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(ToolButton, IconPerState)
{
	IconFiles files;
	ToolButton button;
	EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
	button.SetIcons(files.Path("normal"), files.Path("hover"));
	EXPECT_EQ(files.Shown(button), "normal");
	button.SetCheckedIcons(files.Path("checked"), files.Path("checkedHover"));
	button.SetDisabledIcon(files.Path("disabled"));
	EXPECT_EQ(files.Shown(button), "normal");

	Send(&button, QEvent::Enter);
	EXPECT_EQ(files.Shown(button), "hover");
	Send(&button, QEvent::Leave);
	EXPECT_EQ(files.Shown(button), "normal");

	button.setCheckable(true);
	// A click: the release shows the state to come, the toggle confirms it.
	Send(&button, QEvent::Enter);
	Send(&button, QEvent::MouseButtonRelease);
	EXPECT_EQ(files.Shown(button), "checked");
	button.setChecked(true);
	EXPECT_EQ(files.Shown(button), "checked");
	Send(&button, QEvent::Leave);
	Send(&button, QEvent::Enter);
	EXPECT_EQ(files.Shown(button), "checkedHover");
	Send(&button, QEvent::Leave);

	// Set by the program under the pointer: the resting icon until the next enter.
	button.setChecked(false);
	Send(&button, QEvent::Enter);
	button.setChecked(true);
	EXPECT_EQ(files.Shown(button), "checked");
	Send(&button, QEvent::Leave);
	Send(&button, QEvent::Enter);
	EXPECT_EQ(files.Shown(button), "checkedHover");

	button.setEnabled(false);
	EXPECT_EQ(files.Shown(button), "disabled");
	Send(&button, QEvent::Enter);
	EXPECT_EQ(files.Shown(button), "disabled");
	button.setEnabled(true);
	EXPECT_EQ(files.Shown(button), "checked");

	// New checked and disabled icons replace the old ones, and show at once where the
	// button's state shows them. Files of another size, which an icon that kept the old
	// file beside the new one would never pick for its 16-pixel picture.
	Send(&button, QEvent::Leave);
	button.SetCheckedIcons(files.Path("hover", 32), files.Path("normal", 32));
	EXPECT_EQ(files.Shown(button), "hover");
	Send(&button, QEvent::Enter);
	EXPECT_EQ(files.Shown(button), "normal");
	Send(&button, QEvent::Leave);
	EXPECT_EQ(files.Shown(button), "hover");
	button.setEnabled(false);
	button.SetDisabledIcon(files.Path("checkedHover", 32));
	EXPECT_EQ(files.Shown(button), "checkedHover");
	button.setEnabled(true);
	button.setEnabled(false);
	EXPECT_EQ(files.Shown(button), "checkedHover");
	button.setEnabled(true);
	// Replacing the icons of a state not shown now leaves the icon shown.
	button.setChecked(false);
	EXPECT_EQ(files.Shown(button), "normal");
	button.SetCheckedIcons(files.Path("checked"), files.Path("checkedHover"));
	EXPECT_EQ(files.Shown(button), "normal");
	button.setChecked(true);
	EXPECT_EQ(files.Shown(button), "checked");

	// Checked without checked icons: an empty icon.
	ToolButton bare;
	bare.SetIcons(files.Path("normal"), files.Path("hover"));
	bare.setCheckable(true);
	bare.setChecked(true);
	EXPECT_EQ(files.Shown(bare), "none");
}

TEST(StatusButton, SwapsItsTexts)
{
	QWidget parent;
	StatusButton full(&parent, "exitFullBtn", "Full screen", "Exit full screen", QSize(24, 24));
	EXPECT_EQ(full.objectName(), "exitFullBtn");
	EXPECT_TRUE(full.isCheckable());
	EXPECT_FALSE(full.autoDefault());
	EXPECT_EQ(full.size(), QSize(24, 24));
	EXPECT_EQ(full.cursor().shape(), Qt::PointingHandCursor);
	EXPECT_EQ(full.toolTip(), "Full screen");
	QTest::mouseClick(&full, Qt::LeftButton);
	EXPECT_EQ(full.toolTip(), "Exit full screen");
	QTest::mouseClick(&full, Qt::LeftButton);
	EXPECT_EQ(full.toolTip(), "Full screen");
	full.setChecked(true);
	EXPECT_EQ(full.toolTip(), "Exit full screen");

	// As caption: swapped from the next change on, the tooltip stays as it was.
	full.SetStatusText("Show", "Hide");
	EXPECT_EQ(full.text(), "");
	QTest::mouseClick(&full, Qt::LeftButton);
	EXPECT_EQ(full.text(), "Show");
	EXPECT_EQ(full.toolTip(), "Exit full screen");
	QTest::mouseClick(&full, Qt::LeftButton);
	EXPECT_EQ(full.text(), "Hide");

	StatusButton plain(&parent, "mute", "Mute", QSize(32, 32));
	EXPECT_FALSE(plain.isCheckable());
	QTest::mouseClick(&plain, Qt::LeftButton);
	plain.SetStatusText("A", "B");
	QTest::mouseClick(&plain, Qt::LeftButton);
	EXPECT_EQ(plain.toolTip(), "Mute");
	EXPECT_EQ(plain.text(), "");
}
