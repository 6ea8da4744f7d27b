/*
 * Drives the sign-in dialog and the message boxes into their states and saves a picture of each. A
 * test sets up the stored login or a rule of the service, acts on the dialog, then passes what
 * Take returns to Expect. Take waits for the window to paint, grabs it from the screen and saves
 * it, and gives a null image when one of these fails. Stored logins are written before Create, and
 * rules before the click they are meant for.
 */
#include "BasicLogin.h"
#include "BasicMsgBox.h"
#include "ObfuscatedText.h"
#include "ScreenshotFolder.h"
#include "SignInFixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{

// Screenshots of the sign-in dialog in each state and of each kind of message box, in
// the Dark theme under the test run's X server. Each is checked to show a dark window.
class DialogScreenshotsTest : public SignInFixture
{
protected:
	void Expect(const QImage &image, const char *name)
	{
		// Ends only this helper, before a pixel is read from a null image; the calling test goes
		// on to its next picture.
		ASSERT_FALSE(image.isNull()) << name;
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(image)) << name;
		EXPECT_TRUE(ScreenshotFolder::IsDark(image, QPoint(image.width() / 2, 20))) << name;
	}

	// A sign-in through the service that fails, then the dialog as it shows the reason.
	void ShootFailure(const char *channel, const char *name)
	{
		Fill(channel, "fault-pw");
		QTest::mouseClick(LoginButton(), Qt::LeftButton);
		ASSERT_TRUE(WaitForOutcome()) << name;
		// Page 0 is the form with the message; page 1 is shown while a sign-in runs.
		ASSERT_TRUE(dialog && Page() == 0) << name;
		Expect(shots.Take(dialog, name), name);
	}

	// Files are named after the picture alone, so a name used twice overwrites the earlier one.
	ScreenshotFolder shots;
};

} // namespace

TEST_F(DialogScreenshotsTest, SignInStates)
{
	Create();
	Expect(shots.Take(dialog, "sign-in-empty"), "sign-in-empty");

	// The README's picture: a channel from the history, its remembered password.
	SignInFixture::SetLogin({{"CountChannel", "3"},
				 {"channel1", "100001"},
				 {"channel2", "100002"},
				 {"channel3", "100003"},
				 {"LastChannel", "100002"},
				 {"100002", EncodeObfuscatedText("top-t").toStdString()}});
	delete dialog.data();
	Create();
	QTest::keyClicks(Nickname(), "Teacher Wang");
	Expect(shots.Take(dialog, "sign-in"), "sign-in");

	Channel()->showPopup();
	QWidget *popup = Channel()->view()->window();
	// Take waits only for the dialog to paint, so the list, a window of its own, is waited for
	// here. Its frame is then joined to the dialog's, to keep what hangs over the edge.
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(popup));
	Expect(shots.Take(dialog, "sign-in-history", popup->frameGeometry()), "sign-in-history");
	Channel()->hidePopup();

	// The delay keeps the loading page up while its picture is taken; Cancel then ends the
	// sign-in.
	service.AddRule({{"path", "/live/client/teacher_login.json"},
			 {"action", "pass"},
			 {"delay_ms", 3000},
			 {"times", 1}});
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	ASSERT_EQ(Page(), 1);
	Expect(shots.Take(dialog, "sign-in-loading"), "sign-in-loading");
	QTest::mouseClick(CancelButton(), Qt::LeftButton);
}

TEST_F(DialogScreenshotsTest, SignInErrors)
{
	SignInFixture::SetLogin({{"100001", "%%damaged%%"}});
	Create();
	ASSERT_TRUE(ScreenshotFolder::ShowPainted(dialog));

	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	Expect(shots.Take(dialog, "sign-in-error-channel-empty"), "channel-empty");
	Fill("100002", "");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	Expect(shots.Take(dialog, "sign-in-error-password-empty"), "password-empty");
	// 21 digits.
	Fill("123456789012345678901", "top-t");
	QTest::mouseClick(LoginButton(), Qt::LeftButton);
	Expect(shots.Take(dialog, "sign-in-error-channel-invalid"), "channel-invalid");
	// 20 characters, given to Login directly instead of through the form.
	EXPECT_FALSE(dialog->Login("100002", "a-password-of-twenty"));
	Expect(shots.Take(dialog, "sign-in-error-password-too-long"), "password-too-long");
	dialog->ShowLaunchUrlRefused();
	EXPECT_EQ(Message(), "The launch link could not be used.");
	Expect(shots.Take(dialog, "sign-in-error-launch-link"), "launch-link");
	Fill("", "");
	// Typing the channel whose stored password is damaged is enough for this message; the button
	// is not clicked.
	QTest::keyClicks(Channel()->lineEdit(), "100001");
	Expect(shots.Take(dialog, "sign-in-error-saved-password"), "saved-password");

	ShootFailure("100009", "sign-in-error-wrong-password");
	ShootFailure("100011", "sign-in-error-unreadable-answer");
	ShootFailure("100012", "sign-in-error-media-access");
	// Comes last because the three failures above need the service's own answers.
	service.AddRule({{"path", "/live/client/teacher_login.json"}, {"action", "reset"}});
	ShootFailure("100002", "sign-in-error-unreachable");
}

TEST_F(DialogScreenshotsTest, MessageBoxKinds)
{
	const char *texts[] = {
	    "The class has been saved.",
	    "The camera is in use by another program.",
	    "Your recording was saved to the Videos folder.",
	    "Stop the live broadcast now? The audience will see the end screen.",
	    "Start the class with the current scene?",
	    "Delete this document? It cannot be restored.",
	    "Sign out of channel 100002?",
	};
	// The type is also the index into the texts, so a further kind needs both a text and a higher
	// bound.
	for (int type = 0; type <= 6; type++) {
		BasicMsgBox box(nullptr, texts[type], "", "", "", type);
		QString name = QString("message-box-type%1").arg(type);
		QImage image = shots.Take(&box, name);
		Expect(image, qPrintable(name));
	}
	BasicMsgBox countdown(nullptr, "The stream will reconnect automatically", "Stop now", "",
			      "Connection lost", 3, 10);
	Expect(shots.Take(&countdown, "message-box-countdown"), "countdown");
	BasicMsgBox wrapped(nullptr,
			    "KorvoLive is already running. Close the other window first, or "
			    "switch to it from the task bar, then try again.",
			    "", "", "", 2);
	Expect(shots.Take(&wrapped, "message-box-long-text"), "long-text");
}
