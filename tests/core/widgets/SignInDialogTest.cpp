/*
 * Drives the sign-in dialog through the fixture's helpers against a local service and checks what
 * the user sees, what is sent and what the [Login] history keeps. A test usually scripts the
 * service with AddRule and seeds the history with SetLogin before Create builds the dialog, then
 * fills the fields, clicks and waits for an outcome. Page 0 of the dialog is the input page and
 * page 1 the waiting page. A finishedResult of -1 means the dialog has not ended, so a failed try
 * shows as page 0 with a message and -1. Settings live in the program's global config, which
 * outlasts a single test, and the fixture clears them before the next one.
 */
#include "BasicLogin.h"
#include "HttpTask.h"
#include "LogCapture.h"
#include "ObfuscatedText.h"
#include "RoomManager.h"
#include "SignInFixture.h"
#include "OBSApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <enginekit/EngineHelpers.h>
#include <util/config-file.h>

#include <sys/stat.h>

namespace
{

// Adds nothing to the fixture: the separate name gives these tests a suite of their own, while
// other suites derive from the same fixture.
class SignInDialogTest : public SignInFixture
{
};

QString Scrambled(const char *password)
{
	// Gives a password the form in which the dialog reads it from the history, so a test can seed
	// a remembered password under its channel number.
	return EncodeObfuscatedText(password);
}

} // namespace

TEST_F(SignInDialogTest, FormAndTexts)
{
	// The dialog is built but not shown in this test, so the size, flags, texts and mask have to
	// be in place once the constructor returns.
	Create();
	EXPECT_EQ(dialog->size(), QSize(320, 450));
	EXPECT_EQ(dialog->windowTitle(), "Sign in");
	EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
	EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
	EXPECT_EQ(Channel()->lineEdit()->placeholderText(), "Channel number");
	EXPECT_EQ(Password()->placeholderText(), "Password");
	EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);
	EXPECT_EQ(Password()->maxLength(), 16);
	EXPECT_EQ(Remember()->text(), "Remember password");
	EXPECT_EQ(LoginButton()->text(), "Sign in");
	EXPECT_EQ(CancelButton()->text(), "Cancel");
	EXPECT_EQ(Channel()->maxVisibleItems(), 6);
	EXPECT_TRUE(qobject_cast<QListWidget *>(Channel()->view()));
	EXPECT_FALSE(MessageShown());
	EXPECT_EQ(Page(), 0);
	EXPECT_FALSE(dialog->mask().isEmpty());
}

TEST_F(SignInDialogTest, HistoryFillsTheListWithTheLastChannelSelected)
{
	// Five counted, channel3 missing and channel5 a repeat: the gaps are skipped.
	SetLogin({{"CountChannel", "5"},
		  {"channel1", "100001"},
		  {"channel2", "100002"},
		  {"channel4", "100003"},
		  {"channel5", "100001"},
		  {"LastChannel", "100002"},
		  {"100002", Scrambled("top-t").toStdString()}});
	// The seeded values have to be in the config before this call, because the list, the selected
	// channel and its password are checked straight after construction. Of the five slots, 1, 2
	// and 4 give entries, in slot order, and LastChannel picks the second.
	Create();
	ASSERT_EQ(Channel()->count(), 3);
	EXPECT_EQ(Channel()->itemText(0), "100001");
	EXPECT_EQ(Channel()->itemText(1), "100002");
	EXPECT_EQ(Channel()->itemText(2), "100003");
	EXPECT_EQ(Channel()->currentText(), "100002");
	EXPECT_EQ(Password()->text(), "top-t");
	EXPECT_TRUE(Remember()->isChecked());

	// Choosing another entry fills its password, or clears the one shown.
	Channel()->setCurrentIndex(0);
	// 100001 has no saved password in the seeded section, so choosing it must not leave the
	// password of 100002 behind.
	EXPECT_EQ(Password()->text(), "");
	EXPECT_FALSE(Remember()->isChecked());
}

TEST_F(SignInDialogTest, TypingAChannelFillsItsRememberedPassword)
{
	// An MD5 digest stands in the place of a remembered password here. It cannot be turned back
	// into the password, so the dialog must neither show it nor report it as damaged.
	QString digest = QString::fromStdString(GenerateMd5("old", false));
	SetLogin({{"CountChannel", "1"},
		  {"channel1", "100003"},
		  {"100003", Scrambled("ppt-t").toStdString()},
		  {"100002", digest.toStdString()},
		  {"100001", "%%damaged%%"}});
	Create();
	EXPECT_EQ(Channel()->currentText(), "");

	// The password field gets text before the channel is typed, to show that a remembered password
	// replaces what stood there. Without a LastChannel the channel field starts empty, although
	// the history has an entry.
	QTest::keyClicks(Password(), "typed");
	QTest::keyClicks(Channel()->lineEdit(), "100003");
	EXPECT_EQ(Password()->text(), "ppt-t");
	EXPECT_TRUE(Remember()->isChecked());

	// The old digest form reads as not remembered.
	Channel()->lineEdit()->clear();
	QTest::keyClicks(Channel()->lineEdit(), "100002");
	EXPECT_EQ(Password()->text(), "");
	EXPECT_FALSE(Remember()->isChecked());
	EXPECT_FALSE(MessageShown());

	// A damaged value is said so, and the field is left empty for typing.
	Channel()->lineEdit()->clear();
	QTest::keyClicks(Channel()->lineEdit(), "100001");
	EXPECT_EQ(Password()->text(), "");
	EXPECT_FALSE(Remember()->isChecked());
	EXPECT_EQ(Message(), "The saved password is unreadable.");
	// Backspace leaves 10000, a number with nothing saved, so the message about the damaged value
	// has to go away with the edit.
	QTest::keyClick(Channel()->lineEdit(), Qt::Key_Backspace);
	EXPECT_FALSE(MessageShown());
	// Reading a damaged value must not change it: the stored text is still there after the failed
	// decoding.
	EXPECT_EQ(LoginValue("100001"), "%%damaged%%");
}

TEST_F(SignInDialogTest, InputThatIsRefusedBeforeSending)
{
	Create();
	// Letters never reach the channel; line breaks never reach the nickname.
	QTest::keyClicks(Channel()->lineEdit(), "10a0b01");
	// Of the seven keys typed, the a and the b are dropped and the five digits stay in order.
	EXPECT_EQ(Channel()->currentText(), "10001");
	QTest::keyClicks(Nickname(), "Ms Li");
	// insert() hands over the whole string at once, as a paste would, unlike single key clicks.
	// The text stays at "Ms Li", so the insertion is refused as a whole and not just cut at the
	// line break.
	Nickname()->insert("\nline two");
	EXPECT_EQ(Nickname()->text(), "Ms Li");
	QTest::keyClicks(Password(), "12345678901234567890");
	// Twenty characters are typed and the first sixteen stay, which is the field's maximum length.
	EXPECT_EQ(Password()->text(), "1234567890123456");

	struct Case {
		QString channel;
		QString password;
		const char *message;
	} cases[] = {
	    {"", "top-t", "Enter the channel number."},
	    {"   ", "top-t", "Enter the channel number."},
	    {"100002", "", "Enter the password."},
	    {"100002", "    ", "Enter the password."},
	    {"123456789012345678901", "top-t", "Channel numbers are 1 to 20 digits."},
	};
	// One dialog serves all the cases, as a refused input leaves it open on page 0. The last case
	// has 21 digits, one over the limit. No wait is needed after the click, because the check
	// answers within it.
	for (const Case &c : cases) {
		Fill(c.channel, c.password);
		QTest::mouseClick(LoginButton(), Qt::LeftButton);
		EXPECT_EQ(Message(), c.message) << c.channel.toStdString();
		EXPECT_TRUE(MessageShown());
		EXPECT_EQ(Page(), 0);
	}
	// Refused input leaves no trace: no request went out, and the history did not even get a
	// count.
	EXPECT_EQ(LoginRequests(), 0);
	EXPECT_EQ(LoginValue("CountChannel"), "<none>");
}

TEST_F(SignInDialogTest, EachResultShowsItsText)
{
	// Each rule matches one channel number in the query, so the four faults can stand side by
	// side. The other channels in the table below get the service's regular answers.
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"query", QJsonObject{{"number", "200500"}}},
			 {"status", 500}});
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"query", QJsonObject{{"number", "200501"}}},
			 {"body", "<html>gateway</html>"}});
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"query", QJsonObject{{"number", "200502"}}},
			 {"action", "reset"}});
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"query", QJsonObject{{"number", "200503"}}},
			 {"json", QJsonObject{{"status", "fail"}, {"msg", ""}}}});
	struct Case {
		const char *channel;
		const char *message;
	} cases[] = {
	    {"100009", "Wrong password"},  // 4: the service's own words, in the user's language
	    {"100404", "No such channel"}, // 4
	    {"200503", "Sign-in failed. Check your network."}, // 4 without words
	    {"100010", "Sign-in failed. Check your network."}, // 2: a newer client is needed
	    {"100011", "The service's answer is unreadable."}, // 3
	    {"100013", "The service's answer is unreadable."}, // 3: unusable members
	    {"100012", "Media access for the room failed."},   // 5
	    {"200500", "Sign-in failed. Check your network."}, // 2: status 500
	    {"200501", "The service's answer is unreadable."}, // 3: garbage
	    {"200502", "Sign-in failed. Check your network."}, // 2: connection reset
	};
	// The history starts with one known channel, so that the checks after the loop can tell an
	// untouched history from one that a failed sign-in added to.
	SetLogin({{"CountChannel", "1"}, {"channel1", "100001"}, {"LastChannel", "100001"}});
	Create();
	for (const Case &c : cases) {
		Fill(c.channel, "fault-pw", "Nick");
		QTest::mouseClick(LoginButton(), Qt::LeftButton);
		// The waiting page must be up as soon as the click returns. Otherwise WaitForOutcome would
		// see page 0 and report an outcome before any reply had come.
		EXPECT_EQ(Page(), 1) << c.channel;
		ASSERT_TRUE(WaitForOutcome()) << c.channel;
		// The pointer becomes null if the dialog is deleted, so this stops the test before the
		// checks below use the dialog.
		ASSERT_TRUE(dialog) << c.channel;
		EXPECT_EQ(finishedResult, -1) << c.channel;
		EXPECT_EQ(Message(), c.message) << c.channel;
		// The typed values stay for another try; the history stays as it was.
		EXPECT_EQ(Channel()->currentText(), c.channel);
		EXPECT_EQ(Password()->text(), "fault-pw");
		EXPECT_EQ(Nickname()->text(), "Nick");
	}
	EXPECT_EQ(LoginValue("CountChannel"), "1");
	EXPECT_EQ(LoginValue("LastChannel"), "100001");
	EXPECT_EQ(LoginValue("100009"), "<none>");
}

// A service whose certificate does not verify is named as such, not as network trouble.
TEST_F(SignInDialogTest, AnUntrustedServiceIsNamedAsSuch)
{
	Create();
	// The local service's certificate is checked against the system's authorities instead of the
	// service's own, so the TLS handshake fails before any sign-in answer can come.
	HttpTask::SetCaBundlePath("/etc/ssl/certs/ca-certificates.crt");
	Fill("100001", "alone-t", "");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	// The outcome is kept in a variable so that the service's bundle is set again before an
	// assertion can leave the test. The bundle path is a static setting that would otherwise carry
	// over.
	const bool outcome = WaitForOutcome();
	HttpTask::SetCaBundlePath(service.CaPath());
	ASSERT_TRUE(outcome);
	EXPECT_EQ(Message(), "Untrusted service certificate.")
	    << Message().toStdString();
	EXPECT_EQ(Page(), 0);
}

TEST_F(SignInDialogTest, SuccessSavesTheHistoryForTheOwnerOnly)
{
	// With one channel in the history, the new one must take the next slot: the count goes from 1
	// to 2 and 100002 is stored as channel2.
	SetLogin({{"CountChannel", "1"}, {"channel1", "100001"}});
	Create();
	LogCapture log;
	Fill("100002", "top-t", "Teacher Wang");
	Remember()->setChecked(true);
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_TRUE(WaitForOutcome());
	EXPECT_EQ(finishedResult, QDialog::Accepted);

	EXPECT_EQ(LoginValue("CountChannel"), "2");
	EXPECT_EQ(LoginValue("channel2"), "100002");
	EXPECT_EQ(LoginValue("LastChannel"), "100002");
	EXPECT_EQ(DecodeObfuscatedText(QString::fromStdString(LoginValue("100002"))), "top-t");
	EXPECT_EQ(RoomManager::GetInstance()->GetLocalUser()->UserNickName(), "Teacher Wang");

	// These checks read the file on disk, so they also show that the sign-in saved the config and
	// did not only change it in memory. The mask 0777 leaves the permission bits, and 0600 means
	// that only the owner can read and write.
	struct stat info = {};
	ASSERT_EQ(stat(GlobalIniPath().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	QFile file(QString::fromStdString(GlobalIniPath()));
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	QByteArray saved = file.readAll();
	EXPECT_TRUE(saved.contains("channel2=100002"));
	EXPECT_FALSE(saved.contains("top-t"));
	// The log may hold neither the password nor its MD5 digest. The capture began before the
	// click, so it covers the whole sign-in.
	EXPECT_FALSE(log.ContainsAny({"top-t", GenerateMd5("top-t", false)}));
}

TEST_F(SignInDialogTest, SigningInAgainToAKnownChannelForgetsItsPassword)
{
	SetLogin({{"CountChannel", "2"},
		  {"channel1", "100001"},
		  {"channel2", "100003"},
		  {"LastChannel", "100001"},
		  {"100001", Scrambled("alone-t").toStdString()}});
	Create();
	// The ticked box shows that LastChannel brought up 100001 with its password, so the test can
	// sign in without filling the fields.
	ASSERT_TRUE(Remember()->isChecked());
	Remember()->setChecked(false);
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_TRUE(WaitForOutcome());
	EXPECT_EQ(finishedResult, QDialog::Accepted);
	// 100001 is already in the history as channel1, so the count stays at 2 and no second entry is
	// made.
	EXPECT_EQ(LoginValue("CountChannel"), "2");
	EXPECT_EQ(LoginValue("100001"), "");
	EXPECT_EQ(LoginValue("LastChannel"), "100001");
}

TEST_F(SignInDialogTest, CancelDropsTheLateResultAndKeepsTheHistory)
{
	// The rule passes the request on to the regular answer but 1500 ms late, and only once. The
	// second sign-in further down is therefore answered without the delay.
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"action", "pass"},
			 {"delay_ms", 1500},
			 {"times", 1}});
	Create();
	Fill("100002", "top-t");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_EQ(Page(), 1);
	// Cancelling only after the service has the request makes sure that a reply is really on its
	// way when the dialog gives it up.
	ASSERT_TRUE(
	    service.WaitForRequest("/live/client/teacher_login.json", 5000).contains("path"));
	QTest::mouseClick(CancelButton(), Qt::LeftButton);
	EXPECT_EQ(Page(), 0);

	// The user turns to another channel; the cancelled reply would have signed in.
	Fill("100003", "ppt-t");
	// The condition is never true, so this runs the event loop for the full 2500 ms. That outlasts
	// the 1500 ms delay, and a late reply would be handled here if the dialog still listened for
	// it.
	SignInFixture::WaitFor([] { return false; }, 2500);
	ASSERT_TRUE(dialog);
	EXPECT_EQ(finishedResult, -1);
	EXPECT_EQ(LoginValue("LastChannel"), "<none>");

	// A new sign-in runs at once and stores the channel that signed in.
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_TRUE(WaitForOutcome());
	EXPECT_EQ(finishedResult, QDialog::Accepted);
	EXPECT_EQ(LoginValue("LastChannel"), "100003");
	// The cancelled 100002 took no slot: the first channel that signed in is channel1.
	EXPECT_EQ(LoginValue("channel1"), "100003");
}

TEST_F(SignInDialogTest, HistoryKeepsTheChannelThatSignedIn)
{
	// The 800 ms delay keeps the request open long enough for the test to change the channel field
	// before the reply comes.
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"action", "pass"},
			 {"delay_ms", 800},
			 {"times", 1}});
	Create();
	Fill("100001", "alone-t");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	// The field changes while the dialog waits (by program; the page hides it).
	Channel()->setEditText("100003");
	ASSERT_TRUE(WaitForOutcome());
	EXPECT_EQ(finishedResult, QDialog::Accepted);
	// The history must take the channel that was sent with the request, not the text in the field
	// when the reply arrives. Reading the field then would store 100003 with the sign-in of
	// 100001.
	EXPECT_EQ(LoginValue("LastChannel"), "100001");
	EXPECT_EQ(LoginValue("channel1"), "100001");
}

TEST_F(SignInDialogTest, ASecondClickWhileWaitingStartsNothing)
{
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"action", "pass"},
			 {"delay_ms", 800},
			 {"times", 1}});
	Create();
	dialog->show();
	Fill("100001", "alone-t");
	// Return in the password field starts the sign-in just as the button does. Both ways are tried
	// again while page 1 is up, and the request count of 1 shows that neither started another.
	QTest::keyClick(Password(), Qt::Key_Return);
	ASSERT_EQ(Page(), 1);
	LoginButton()->click();
	QTest::keyClick(Password(), Qt::Key_Return);
	ASSERT_TRUE(WaitForOutcome());
	EXPECT_EQ(finishedResult, QDialog::Accepted);
	EXPECT_EQ(LoginRequests(), 1);
}

TEST_F(SignInDialogTest, EscapeKeepsTheDialogAndClosingCancels)
{
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"action", "pass"},
			 {"delay_ms", 1000},
			 {"times", 1}});
	Create();
	dialog->show();
	// QDialog rejects itself on Escape by default, which this dialog must not do. The key also
	// goes to the two fields, because a key that a child widget ignores is passed on to its
	// parent.
	for (QWidget *target :
	     {static_cast<QWidget *>(dialog.data()), static_cast<QWidget *>(Channel()),
	      static_cast<QWidget *>(Password())})
		QTest::keyClick(target, Qt::Key_Escape);
	ASSERT_TRUE(dialog);
	EXPECT_TRUE(dialog->isVisible());

	Fill("100001", "alone-t");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_TRUE(
	    service.WaitForRequest("/live/client/teacher_login.json", 5000).contains("path"));
	QTest::mouseClick(dialog->findChild<QPushButton *>("close"), Qt::LeftButton);
	EXPECT_EQ(finishedResult, QDialog::Rejected);
	// Waits 1500 ms, longer than the 1000 ms delay, so that the reply to the closed dialog's
	// request would have come. It must not write the channel into the history.
	SignInFixture::WaitFor([] { return false; }, 1500);
	EXPECT_EQ(LoginValue("LastChannel"), "<none>");
}

TEST_F(SignInDialogTest, ShowHidePasswordButton)
{
	Create();
	auto *eye = dialog->findChild<QToolButton *>("visibleBtn");
	ASSERT_TRUE(eye);
	// The button is a child of the password field, so it lies inside the field and moves with it.
	// Its tooltip names what the next click will do, not the current state.
	EXPECT_EQ(eye->parentWidget(), Password());
	EXPECT_EQ(eye->size(), QSize(40, 40));
	EXPECT_EQ(eye->toolTip(), "Show password");
	QTest::mouseClick(eye, Qt::LeftButton);
	EXPECT_EQ(Password()->echoMode(), QLineEdit::Normal);
	EXPECT_EQ(eye->toolTip(), "Hide password");
	QTest::mouseClick(eye, Qt::LeftButton);
	EXPECT_EQ(Password()->echoMode(), QLineEdit::Password);
	EXPECT_EQ(eye->toolTip(), "Show password");
}

TEST_F(SignInDialogTest, HiddenNicknameSendsNone)
{
	// The option is set before Create so that the dialog is built with it. The fixture's SetUp
	// turns it off again for the next test.
	config_set_bool(App()->GetGlobalConfig(), "Customized", "HideNickName", true);
	Create();
	EXPECT_TRUE(Nickname()->isHidden());
	// Text is put into the hidden field on purpose: being hidden must be enough to keep it out of
	// the request.
	Fill("100001", "alone-t", "ignored");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_TRUE(WaitForOutcome());
	// The query is recorded as an array of pairs with the name first, so the loop looks for a pair
	// named "nickname", whatever its value.
	QJsonObject request = service.Requests("/live/client/teacher_login.json").last().toObject();
	for (const QJsonValue &pair : request.value("query").toArray())
		EXPECT_NE(pair.toArray().first().toString(), "nickname");
	EXPECT_EQ(finishedResult, QDialog::Accepted);
}

TEST_F(SignInDialogTest, AutomaticSignIn)
{
	Create();
	LogCapture log;
	// Login returns the outcome itself, so it comes back only once the reply is in. It neither
	// ends the dialog, shows it nor writes the history, as the next three checks require.
	EXPECT_TRUE(dialog->Login("100001", "alone-t"));
	EXPECT_EQ(finishedResult, -1);
	EXPECT_FALSE(dialog->isVisible());
	EXPECT_EQ(LoginValue("LastChannel"), "<none>");

	struct Case {
		const char *channel;
		const char *password;
		const char *message;
		int requests;
	} cases[] = {
	    {"100009", "x", "Wrong password", 1},
	    {"", "x", "Enter the channel number.", 0},
	    {"100001", "", "Enter the password.", 0},
	    {"10a01", "alone-t", "Channel numbers are 1 to 20 digits.", 0},
	    {"100001", "a-password-of-twenty", "The password is over 16 characters.", 0},
	};
	for (const Case &c : cases) {
		// Clears the requests recorded so far, so that each case counts only its own: 1 for the
		// wrong password, which the service has to judge, and 0 for input refused beforehand.
		service.Reset();
		EXPECT_FALSE(dialog->Login(c.channel, c.password)) << c.channel;
		EXPECT_EQ(Message(), c.message) << c.channel;
		EXPECT_EQ(Page(), 0);
		EXPECT_EQ(LoginRequests(), c.requests) << c.channel;
	}
	EXPECT_FALSE(log.ContainsAny({"alone-t", "a-password-of-twenty"}));
}

TEST_F(SignInDialogTest, AutomaticSignInKeepsTheWindowResponsive)
{
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"action", "pass"},
			 {"delay_ms", 1500},
			 {"times", 1}});
	Create();
	int ticks = 0;
	QTimer ticker;
	QObject::connect(&ticker, &QTimer::timeout, [&] { ticks++; });
	// At one tick every 50 ms, a delay of 1500 ms has room for about 30. Asking for more than 10
	// leaves slack for a busy machine, while a Login that blocked the thread would give none.
	ticker.start(50);
	EXPECT_TRUE(dialog->Login("100002", "top-t"));
	// The GUI thread went on with its events while the slow reply came.
	EXPECT_GT(ticks, 10);
}
