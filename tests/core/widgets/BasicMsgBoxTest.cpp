/*
 * Checks the message box from outside: how its kind number selects the buttons and their default,
 * how its texts appear, and how it reports its end. The helpers look the child widgets up by
 * object name, so the tests depend on those names. Boxes built directly are inspected without
 * being shown, or run with exec when a countdown is to end them. The static operations block until
 * their box ends, so OnNextBox must be given its handler before each such call.
 */
#include "BasicMsgBox.h"
#include "CustomTitle.h"
#include "OBSEventFilter.h"
#include "ShownText.h"
#include "WidgetTestHelpers.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// The button belongs to the box, so the pointer must not outlive it. The lookup needs a child
// named "buttonBox": without one, findChild returns null and the call through it is invalid.
QPushButton *Ok(BasicMsgBox &box)
{
	return box.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

QPushButton *Cancel(BasicMsgBox &box)
{
	return box.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel);
}

QLabel *Message(BasicMsgBox &box)
{
	return box.findChild<QLabel *>("label");
}

void OnNextBox(const std::function<void(BasicMsgBox *)> &fn)
{
	OnNextModal<BasicMsgBox>(fn);
}

} // namespace

TEST(BasicMsgBox, Kinds)
{
	struct Case {
		int type;
		bool cancelShown;
		const char *okText;
		const char *okName;
		const char *cancelName;
		// One button is the default in each row: Cancel for kinds 5 and 6, otherwise OK. The rows
		// 7 and -1 lie outside the named kinds and expect two plain buttons with OK as the
		// default.
		bool cancelDefault;
	} cases[] = {
	    {0, false, "OK", "normalButton", "normalButton", false},
	    {1, false, "OK", "redButton", "normalButton", false},
	    {2, false, "OK", "blueButton", "normalButton", false},
	    {3, true, "OK", "redButton", "normalButton", false},
	    {4, true, "OK", "blueButton", "normalButton", false},
	    {5, true, "OK", "normalButton", "redButton", true},
	    {6, true, "OK", "normalButton", "blueButton", true},
	    {7, true, "OK", "normalButton", "normalButton", false},
	    {-1, true, "OK", "normalButton", "normalButton", false},
	};
	for (const Case &c : cases) {
		BasicMsgBox box(nullptr, "Message", "", "", "", c.type);
		EXPECT_EQ(box.objectName(), "BasicMsgBox");
		// The box is never shown here, so isVisible would be false for both buttons; isHidden
		// tells whether a button itself was hidden.
		EXPECT_FALSE(Ok(box)->isHidden()) << c.type;
		EXPECT_EQ(!Cancel(box)->isHidden(), c.cancelShown) << c.type;
		EXPECT_EQ(Ok(box)->text(), c.okText) << c.type;
		EXPECT_EQ(Cancel(box)->text(), "Cancel") << c.type;
		EXPECT_EQ(Ok(box)->objectName(), c.okName) << c.type;
		EXPECT_EQ(Cancel(box)->objectName(), c.cancelName) << c.type;
		EXPECT_EQ(Ok(box)->isDefault(), !c.cancelDefault) << c.type;
		EXPECT_EQ(Cancel(box)->isDefault(), c.cancelDefault) << c.type;
		EXPECT_EQ(Message(box)->text(), "Message");
		EXPECT_EQ(Ok(box)->minimumSize(), QSize(96, 32));
		EXPECT_EQ(Ok(box)->cursor().shape(), Qt::PointingHandCursor);
	}
}

TEST(BasicMsgBox, TextsAndTitle)
{
	// One-button kinds say "I know" in the locale; the English text is "OK".
	BasicMsgBox info(nullptr, "Saved.", "", "", "", 2);
	EXPECT_EQ(info.windowTitle(), "Notice");
	EXPECT_EQ(info.findChild<QLabel *>("titleLabel")->text(), "Notice");

	BasicMsgBox own(nullptr, "Stop the class?", "Stop", "Keep on", "End of class", 3);
	EXPECT_EQ(Ok(own)->text(), "Stop");
	EXPECT_EQ(Cancel(own)->text(), "Keep on");
	EXPECT_EQ(own.windowTitle(), "End of class");
	EXPECT_EQ(own.findChild<QLabel *>("titleLabel")->text(), "End of class");
	EXPECT_TRUE(own.windowFlags().testFlag(Qt::FramelessWindowHint));
	// Global hotkeys keep working while a box has the focus.
	EXPECT_TRUE(own.findChild<OBSEventFilter *>());
}

// Messages carry nicknames, document names and the service's words: what looks like markup
// shows as typed, also while a countdown runs and in the title strip.
TEST(BasicMsgBox, TextsFromTheRoomShowAsTyped)
{
	for (const QString &name : MarkupNames()) {
		const QString text = QString("Remove %1 from the class?").arg(name);
		BasicMsgBox box(nullptr, text, "", "", name, 3);
		EXPECT_EQ(ShownText(Message(box)), text);
		EXPECT_EQ(ShownText(box.findChild<QLabel *>("titleLabel")), name);
		// The countdown adds its seconds to the message, so the suffix must not change how the
		// name before it is shown.
		BasicMsgBox counting(nullptr, text, "", "", "", 5, 30);
		EXPECT_EQ(ShownText(Message(counting)), text + "(30s)");
	}
}

TEST(BasicMsgBox, StaticOperationsReportHowTheBoxEnded)
{
	OnNextBox([](BasicMsgBox *box) {
		EXPECT_EQ(Ok(*box)->objectName(), "blueButton");
		EXPECT_TRUE(Cancel(*box)->isHidden());
		QTest::mouseClick(Ok(*box), Qt::LeftButton);
	});
	EXPECT_EQ(BasicMsgBox::ShowInfo(nullptr, "Done."), 1);

	OnNextBox([](BasicMsgBox *box) {
		EXPECT_EQ(Ok(*box)->objectName(), "blueButton");
		QTest::mouseClick(Cancel(*box), Qt::LeftButton);
	});
	EXPECT_EQ(BasicMsgBox::ShowConfirm(nullptr, "Go on?"), 0);

	OnNextBox([](BasicMsgBox *box) {
		EXPECT_EQ(Cancel(*box)->objectName(), "blueButton");
		EXPECT_TRUE(Cancel(*box)->isDefault());
		EXPECT_EQ(box->focusWidget(), Cancel(*box));
		QTest::keyClick(Cancel(*box), Qt::Key_Return);
	});
	EXPECT_EQ(BasicMsgBox::ShowWarning(nullptr, "Delete it?"), 0);

	// Escape counts as a refusal even though OK is the default button of kind 4.
	OnNextBox([](BasicMsgBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
	EXPECT_EQ(BasicMsgBox::ShowMsgBox(nullptr, "Escape", "", "", "", 4), 0);

	// Kind 0 has no visible Cancel button, yet closing it from the title strip still gives 0,
	// which differs from the 1 of a pressed OK.
	OnNextBox([](BasicMsgBox *box) {
		QTest::mouseClick(box->findChild<QPushButton *>("close"), Qt::LeftButton);
	});
	EXPECT_EQ(BasicMsgBox::ShowMsgBox(nullptr, "Closed", "", "", "", 0), 0);

	// The key goes to the box rather than to a button, so the default button of kind 3, OK, has to
	// take it.
	OnNextBox([](BasicMsgBox *box) { QTest::keyClick(box, Qt::Key_Return); });
	EXPECT_EQ(BasicMsgBox::ShowMsgBox(nullptr, "Enter", "", "", "", 3), 1);
}

TEST(BasicMsgBox, CountdownPressesTheDefaultButton)
{
	BasicMsgBox box(nullptr, "Ending in", "", "", "", 4, 2);
	EXPECT_EQ(Message(box)->text(), "Ending in(2s)");
	EXPECT_EQ(Message(box)->property("time").toUInt(), 2u);

	QStringList shown;
	// Slots run in the order they were connected, so this one reads the text after the box has
	// handled the same tick: the first reading is already 1s, not 2s.
	QObject::connect(box.findChild<QTimer *>(), &QTimer::timeout, &box,
			 [&] { shown << Message(box)->text(); });
	QElapsedTimer clock;
	clock.start();
	EXPECT_EQ(box.exec(), QDialog::Accepted);
	// Two ticks of a coarse one-second timer, each of which may come up to 5% early.
	EXPECT_GE(clock.elapsed(), 1850);
	// The lower bound is two ticks at 950 ms, 1900 ms, less 50 ms of slack; the upper one leaves
	// room for a slow machine.
	EXPECT_LT(clock.elapsed(), 4000);
	// The second tick ends the box without writing 0s, so 1s is read twice.
	EXPECT_EQ(shown, (QStringList{"Ending in(1s)", "Ending in(1s)"}));
}

TEST(BasicMsgBox, CountdownEndsEachKindAsItsDefaultButtonDoes)
{
	for (int type : {0, 1, 2, 3, 4, 5, 6, 9}) {
		BasicMsgBox box(nullptr, "Soon", "", "", "", type, 3);
		// Ticks every few milliseconds: the same steps, without waiting seconds each.
		box.findChild<QTimer *>()->setInterval(5);
		// The result follows the default button: kinds 5 and 6 time out as a refusal, the others,
		// 9 included, as an acceptance.
		bool cancelDefault = type == 5 || type == 6;
		EXPECT_EQ(box.exec(), cancelDefault ? QDialog::Rejected : QDialog::Accepted)
		    << type;
		EXPECT_EQ(Message(box)->text(), "Soon(1s)") << type;
	}
	// A duration of 0 means no countdown: no timer is created and the time property is never set.
	BasicMsgBox none(nullptr, "Waits", "", "", "", 0, 0);
	EXPECT_EQ(none.findChild<QTimer *>(), nullptr);
	EXPECT_FALSE(Message(none)->property("time").isValid());
}
