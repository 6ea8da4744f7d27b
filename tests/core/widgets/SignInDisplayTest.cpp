#include "BasicLogin.h"
#include "RoomManager.h"
#include "SignInFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace
{

// The sign-in as a user goes through it on a real X display: the dialog on screen, keys
// typed into its fields and the mouse on its buttons.
class SignInDisplayTest : public SignInFixture
{
protected:
	void ShowAndSignIn(const QString &channel, const QString &password)
	{
		Create();
		dialog->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
		dialog->activateWindow();
		// The last channel of the history is in the field: typed over, as a user does.
		QTest::mouseClick(Channel()->lineEdit(), Qt::LeftButton);
		QTest::keyClick(Channel()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
		QTest::keyClicks(Channel()->lineEdit(), channel);
		QTest::mouseClick(Password(), Qt::LeftButton);
		QTest::keyClick(Password(), Qt::Key_A, Qt::ControlModifier);
		QTest::keyClicks(Password(), password);
		QTest::mouseClick(LoginButton(), Qt::LeftButton);
		ASSERT_TRUE(WaitForOutcome());
	}
};

} // namespace

TEST_F(SignInDisplayTest, EachDemoChannelSignsIn)
{
	struct Case {
		const char *channel;
		const char *password;
		int liveScene;
	} cases[] = {{"100001", "alone-t", 0}, {"100002", "top-t", 1}, {"100003", "ppt-t", 2}};
	int count = 0;
	for (const Case &c : cases) {
		ShowAndSignIn(c.channel, c.password);
		EXPECT_EQ(finishedResult, QDialog::Accepted) << c.channel;
		EXPECT_EQ(RoomManager::GetInstance()->GetLiveScene(), c.liveScene) << c.channel;
		EXPECT_EQ(LoginValue("LastChannel"), c.channel);
		EXPECT_EQ(LoginValue("CountChannel"), std::to_string(++count));
		// The dialog deletes itself once it has ended.
		EXPECT_TRUE(WaitFor([this] { return dialog.isNull(); }, 5000)) << c.channel;
	}
}

TEST_F(SignInDisplayTest, WrongPasswordSaysSo)
{
	ShowAndSignIn("100002", "not-top-t");
	ASSERT_TRUE(dialog);
	EXPECT_EQ(finishedResult, -1);
	EXPECT_TRUE(dialog->isVisible());
	// The service's words, in the interface's language.
	EXPECT_EQ(Message(), "Wrong password");
	EXPECT_EQ(LoginValue("LastChannel"), "<none>");
}
