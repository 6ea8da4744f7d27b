/*
 * Opens real top-level windows, runs the window picker over them and checks what it reports to the
 * fixture's window. The picker blocks in exec(), so each test first queues its click on a zero
 * timer that fires inside that loop. A reported choice lands in windowCaptures as row text and
 * window id, read after Drain has run what is still queued. The first test also feeds the id to a
 * capture source and looks for the window's colour on the canvas.
 */
#include "BaicWindowCaptrue.h"
#include "EventLoopWait.h"
#include "ObsTestRuntime.h"
#include "PropertyPanelFixture.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace
{

// Plain top-level windows of one colour, as another program's windows would be.
class WindowPickerTest : public PropertyPanelFixture
{
protected:
	QWidget *OpenWindow(const QString &title, const QColor &colour)
	{
		auto *shown = new QWidget();
		shown->setWindowTitle(title);
		shown->setAutoFillBackground(true);
		QPalette palette = shown->palette();
		palette.setColor(QPalette::Window, colour);
		shown->setPalette(palette);
		// A style sheet set on the widget outranks an application-wide one, which could otherwise
		// paint over the palette.
		shown->setStyleSheet(QString("background-color: %1;").arg(colour.name()));
		// Windows are counted before this one is added: the first opens at x = 40, the second at
		// 100.
		shown->setGeometry(40 + int(windows.size()) * 60, 40, 240, 180);
		shown->show();
		EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
		// The fixture owns the window from here on; the returned pointer is only borrowed.
		windows.emplace_back(shown);
		return shown;
	}

	// Rows end in "] " and the title, so the text before that need not be known; -1 means no such
	// row.
	static int RowEndingWith(QListWidget *list, const QString &title)
	{
		for (int i = 0; i < list->count(); ++i)
			if (list->item(i)->text().endsWith("] " + title))
				return i;
		return -1;
	}

	std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(WindowPickerTest, ListsTheWindowsAndTheChosenOneIsCaptured)
{
	const QString first = QString::fromUtf8("Picker Blätter");
	const QString second = QString::fromUtf8("Picker 窗口 Green");
	OpenWindow(first, QColor(200, 30, 30));
	QWidget *green = OpenWindow(second, QColor(30, 200, 30));

	BaicWindowCaptrue picker(window.get());
	EXPECT_TRUE(picker.windowFlags() & Qt::FramelessWindowHint);
	EXPECT_GE(picker.minimumWidth(), 720);
	QListWidget *list = picker.WindowList();
	const int greenRow = RowEndingWith(list, second);
	ASSERT_GE(RowEndingWith(list, first), 0);
	ASSERT_GE(greenRow, 0);
	EXPECT_EQ(list->currentRow(), 0);
	for (int i = 0; i < list->count(); ++i)
		EXPECT_FALSE(list->item(i)->text().isEmpty());

	list->setCurrentRow(greenRow);
	QTimer::singleShot(0, [&picker]() {
		QTest::mouseClick(picker.findChild<QPushButton *>("Ok"), Qt::LeftButton);
	});
	EXPECT_EQ(picker.exec(), QDialog::Accepted);
	Drain();
	ASSERT_EQ(window->windowCaptures.size(), 1u);
	EXPECT_EQ(window->windowCaptures[0].first, list->item(greenRow)->text());
	const QString id = window->windowCaptures[0].second;
	// The id is the window's native handle in lower-case hex with a 0x prefix.
	EXPECT_EQ(id, QString("0x%1").arg(green->winId(), 0, 16));

	// The id captures that window: its green fills the item's corner of the canvas.
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "window", id.toUtf8().constData());
	OBSSceneItem item = AddItem("window_capture", "Window", settings);
	ASSERT_TRUE(item);
	bool captured = ProcessEventsUntil(
	    [&]() {
		    CanvasFrame frame = CaptureCanvas(2);
		    if (frame.Empty())
			    return false;
		    const uint8_t *pixel = frame.Pixel(40, 40);
		    // Green is the middle byte whether red or blue comes first. The window's 200 passes
		    // the 150 limit and its 30s stay under 80.
		    return pixel[1] > 150 && pixel[0] < 80 && pixel[2] < 80;
	    },
	    15000);
	EXPECT_TRUE(captured);
}

TEST_F(WindowPickerTest, CancelAndTheTitleCloseAddNothing)
{
	OpenWindow("Picker Cancel", QColor(30, 30, 200));
	{
		BaicWindowCaptrue picker(window.get());
		QTimer::singleShot(0, [&picker]() {
			QTest::mouseClick(picker.findChild<QDialogButtonBox *>("buttonBox")
					      ->button(QDialogButtonBox::Cancel),
					  Qt::LeftButton);
		});
		EXPECT_EQ(picker.exec(), QDialog::Rejected);
	}
	{
		BaicWindowCaptrue picker(window.get());
		QTimer::singleShot(0, [&picker]() {
			QTest::mouseClick(picker.findChild<QPushButton *>("close"), Qt::LeftButton);
		});
		EXPECT_EQ(picker.exec(), QDialog::Rejected);
	}
	// Anything a cancelled picker had queued would arrive here, before the check.
	Drain();
	EXPECT_TRUE(window->windowCaptures.empty());
}

TEST_F(WindowPickerTest, APickerOfAnotherParentAcceptsWithoutAnyoneToAsk)
{
	OpenWindow("Picker Orphan", QColor(90, 90, 90));
	// A plain QWidget takes the place of the fixture's window, so accepting has to work without a
	// receiver.
	QWidget parent;
	BaicWindowCaptrue picker(&parent);
	QTimer::singleShot(0, [&picker]() {
		QTest::mouseClick(picker.findChild<QPushButton *>("Ok"), Qt::LeftButton);
	});
	EXPECT_EQ(picker.exec(), QDialog::Accepted);
	Drain();
	EXPECT_TRUE(window->windowCaptures.empty());
}

} // namespace
