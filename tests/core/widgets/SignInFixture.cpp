/*
 * Prepares a clean sign-in environment for each test and gives the tests short access to the
 * dialog's widgets, the stored history and the service's request record. SetUp resets the service
 * and the config and starts the process services, a test then calls Create, and TearDown deletes
 * the dialog before it stops those services. Widgets are looked up by object name at each call, so
 * the accessors need a living dialog. Waiting goes through the event loop, since the dialog's
 * replies are handled there.
 */
#include "SignInFixture.h"
#include "EventLoopWait.h"
#include "BasicLogin.h"
#include "EngineEventObserve.h"
#include "HttpTask.h"
#include "OBSApp.h"
#include "ProcessServices.h"
#include "RoomManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <enginekit/EnginePaths.h>
#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

namespace
{

const char loginSection[] = "Login";
// Every key a test of this suite writes into [Login].
std::vector<std::string> writtenKeys;

} // namespace

void SignInFixture::SetUp()
{
	// A fatal failure in SetUp keeps the test body from running, so without the local service a
	// test stops here with the reason.
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	ProcessServices::Start();
	SetLogin({});
	config_set_bool(App()->GetGlobalConfig(), "Customized", "HideNickName", false);
}

void SignInFixture::TearDown()
{
	// The pointer is null if the dialog has already deleted itself, and deleting null does
	// nothing. The dialog goes before the services it was used with are stopped.
	delete dialog.data();
	ProcessServices::Stop();
}

void SignInFixture::SetLogin(const std::vector<std::pair<std::string, std::string>> &values)
{
	config_t *config = App()->GetGlobalConfig();
	for (const char *key : {"CountChannel", "LastChannel"})
		config_remove_value(config, loginSection, key);
	// Keys are removed one by one: twenty history slots, whatever earlier tests wrote, and the
	// channel numbers under which a sign-in can store a password. A key left over would show up as
	// history in the next test.
	for (int n = 1; n <= 20; n++)
		config_remove_value(config, loginSection, ("channel" + std::to_string(n)).c_str());
	for (const std::string &key : writtenKeys)
		config_remove_value(config, loginSection, key.c_str());
	for (const char *channel :
	     {"100001", "100002", "100003", "100009", "100010", "100011", "100012", "100404"})
		config_remove_value(config, loginSection, channel);
	for (const auto &value : values) {
		config_set_string(config, loginSection, value.first.c_str(), value.second.c_str());
		writtenKeys.push_back(value.first);
	}
}

std::string SignInFixture::LoginValue(const char *key)
{
	const char *value = config_get_string(App()->GetGlobalConfig(), loginSection, key);
	// The marker separates a key that is missing from one that is stored with an empty value.
	return value ? value : "<none>";
}

std::string SignInFixture::GlobalIniPath()
{
	char path[512];
	GetConfigPath(path, sizeof(path), "korvolive-studio/global.ini");
	return path;
}

void SignInFixture::Create()
{
	dialog = new BasicLogin();
	// The result is reset for each new dialog, because a test may create several and
	// WaitForOutcome takes a value other than -1 as the end.
	finishedResult = -1;
	QObject::connect(dialog.data(), &QDialog::finished,
			 [this](int result) { finishedResult = result; });
}

QComboBox *SignInFixture::Channel() const
{
	return dialog->findChild<QComboBox *>("channelEdit");
}

QLineEdit *SignInFixture::Password() const
{
	return dialog->findChild<QLineEdit *>("passwdEdit");
}

QLineEdit *SignInFixture::Nickname() const
{
	return dialog->findChild<QLineEdit *>("nicknameEdit");
}

QCheckBox *SignInFixture::Remember() const
{
	return dialog->findChild<QCheckBox *>("remberCode");
}

QPushButton *SignInFixture::LoginButton() const
{
	return dialog->findChild<QPushButton *>("loginButton");
}

QPushButton *SignInFixture::CancelButton() const
{
	return dialog->findChild<QPushButton *>("cancelButton");
}

QString SignInFixture::Message() const
{
	// The message line is a check box: its text is the message and its checked state tells whether
	// the message is shown.
	return dialog->findChild<QCheckBox *>("errorButton")->text();
}

bool SignInFixture::MessageShown() const
{
	return dialog->findChild<QCheckBox *>("errorButton")->isChecked();
}

int SignInFixture::Page() const
{
	return dialog->findChild<QStackedWidget *>("stackedWidget")->currentIndex();
}

void SignInFixture::Fill(const QString &channel, const QString &password, const QString &nickname)
{
	Channel()->lineEdit()->clear();
	QTest::keyClicks(Channel()->lineEdit(), channel);
	// Typing the channel fills or clears the password from the history; type after it.
	Password()->clear();
	QTest::keyClicks(Password(), password);
	Nickname()->clear();
	if (!nickname.isEmpty())
		QTest::keyClicks(Nickname(), nickname);
}

bool SignInFixture::WaitForOutcome(int timeoutMs)
{
	// The dialog is tested for null first, because Page() uses it. Page 0 counts as an outcome, so
	// this returns at once if the click never led to the waiting page.
	return WaitFor([this] { return !dialog || finishedResult != -1 || Page() == 0; },
		       timeoutMs);
}

bool SignInFixture::WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
	return ProcessEventsUntil(condition, timeoutMs);
}

int SignInFixture::LoginRequests() const
{
	return service.Requests("/live/client/teacher_login.json").size();
}
