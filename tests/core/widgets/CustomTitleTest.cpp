/*
 * Checks a dialog's title strip by what happens to the widget handed to SetTitle: its window
 * title, its visibility and its position. Real top-level widgets stand in for dialogs, and the
 * close button and label are found by object name, so renaming those children breaks the tests.
 * Mouse input goes through QTest for the button and through SendMouse for drags.
 */
#include "CustomTitle.h"
#include "WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(CustomTitle, Layout)
{
	QWidget dialog;
	CustomTitle title(&dialog);
	auto *close = title.findChild<QPushButton *>("close");
	ASSERT_TRUE(close);
	EXPECT_EQ(close->size(), QSize(24, 24));
	EXPECT_EQ(close->toolTip(), "Close");
	EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
	EXPECT_FALSE(close->autoDefault());
	EXPECT_TRUE(title.findChild<QWidget *>("titleBg"));

	title.SetTitle(&dialog, "Settings");
	EXPECT_EQ(title.findChild<QLabel *>("titleLabel")->text(), "Settings");
	title.SetCloseButtonVisible(false);
	// isHidden, not isVisible: the dialog is never shown, so isVisible would be false even without
	// the call above.
	EXPECT_TRUE(close->isHidden());
}

// What the desktop's window lists show is what the strip says, never the form's name; a
// strip without text leaves the title its dialog gave itself.
TEST(CustomTitle, TheStripsTextIsTheOwnersWindowTitle)
{
	QWidget dialog;
	dialog.setWindowTitle("LogReturnDialog");
	CustomTitle title(&dialog);
	title.SetTitle(&dialog, "Software update");
	EXPECT_EQ(dialog.windowTitle(), "Software update");
	// A title unlike the strip's last text shows whether the empty one below leaves it alone,
	// clears it or puts the old text back.
	dialog.setWindowTitle("Camera settings");
	title.SetTitle(&dialog, QString());
	EXPECT_EQ(dialog.windowTitle(), "Camera settings");
}

TEST(CustomTitle, CloseButtonClosesOnlyTheLastOwner)
{
	QWidget first;
	QWidget second;
	first.show();
	second.show();
	CustomTitle title(&first);
	title.SetTitle(&first, "One");
	// The second call makes another window the owner, while the first stays the strip's parent.
	title.SetTitle(&second, "Two");
	QTest::mouseClick(title.findChild<QPushButton *>("close"), Qt::LeftButton);
	EXPECT_TRUE(first.isVisible());
	EXPECT_FALSE(second.isVisible());
}

TEST(CustomTitle, DraggingMovesTheOwner)
{
	QWidget dialog(nullptr, Qt::FramelessWindowHint);
	auto *layout = new QVBoxLayout(&dialog);
	auto *title = new CustomTitle(&dialog);
	title->setMinimumHeight(40);
	layout->addWidget(title);
	layout->addStretch();
	dialog.setGeometry(200, 150, 300, 200);
	dialog.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
	title->SetTitle(&dialog, "Drag me");

	QPoint start = dialog.pos();
	SendMouse(title, QEvent::MouseButtonPress, title->mapToGlobal(QPoint(50, 10)),
		  Qt::LeftButton);
	// From (50, 10) to (90, 40) in the strip is the (40, 30) expected of the window.
	SendMouse(title, QEvent::MouseMove, title->mapToGlobal(QPoint(90, 40)), Qt::LeftButton);
	EXPECT_EQ(dialog.pos(), start + QPoint(40, 30));
	SendMouse(title, QEvent::MouseButtonRelease, title->mapToGlobal(QPoint(90, 40)),
		  Qt::NoButton);

	// Without a held button nothing moves.
	QPoint after = dialog.pos();
	SendMouse(title, QEvent::MouseMove, title->mapToGlobal(QPoint(10, 10)), Qt::NoButton);
	EXPECT_EQ(dialog.pos(), after);
}
