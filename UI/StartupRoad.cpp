// OBSApp::OBSInit: the start-up road from the single-instance lock to the main window.
#include "OBSApp.h"
#include "BasicMainWindow.h"
#include "BasicLogin.h"
#include "BasicMsgBox.h"
#include "BasicSoftwareUpdate.h"
#include "BasicUserAgreementDialog.h"
#include "DataFiles.h"
#include "LaunchUrl.h"
#include "MainWindowFactory.h"
#include "ProcessServices.h"
#include "RoomManager.h"
#include "SaveLeftovers.h"
#include "SingleInstanceLock.h"
#include "UpdateCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QX11Info>

#include <dump.h>
#include <enginekit/EnginePaths.h>
#include <safefile/SafeConfig.h>

#include <obs-nix-platform.h>
#include <X11/Xlib.h>
#include <obs.h>
#include <util/profiler.hpp>

#include <cstring>

namespace
{

const int instanceLockWaitMs = 3000;

// libobs draws through EGL on the X display that Qt uses, over a connection of its own:
// its graphics thread sends every frame of every display to the X server, and on Qt's
// connection the GUI thread's requests would wait behind each of those (a window being
// resized stalled for a tenth of a second and more). Open for the rest of the process.
Display *OpenLibobsDisplay()
{
	Display *qtDisplay = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
	if (!qtDisplay)
		return nullptr;
	static Display *own = XOpenDisplay(DisplayString(qtDisplay));
	return own ? own : qtDisplay;
}

bool StartLibobs(const std::string &locale, profiler_name_store_t *profilerStrings)
{
	Display *display = OpenLibobsDisplay();
	if (!display) {
		blog(LOG_ERROR, "[startup]:the media core needs an X display; this session has none");
		return false;
	}
	char path[512];
	if (GetConfigPath(path, sizeof(path), "korvolive-studio/plugin_config") <= 0)
		return false;
	obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
	obs_set_nix_platform_display(display);
	return obs_startup(locale.c_str(), path, profilerStrings);
}

// The first start of this version: the user agreement, when the program ships one, must
// be accepted, and then the sources saved by another version go. False when it is
// declined; then nothing is deleted or saved, so the next start asks again.
bool ConfirmNewVersion(config_t *config)
{
	const char *version = config_get_string(config, "General", "Version");
	if (version && std::strcmp(version, ClientVersion) == 0)
		return true;
	// Only a version recorded by an earlier start is another version: a global.ini that
	// is new, or that could not be read and was set aside, tells of none, and the scene
	// collections stay.
	const bool otherVersion = version && *version;

	const QString agreement = QCoreApplication::applicationDirPath() + "/ua.html";
	if (QFileInfo(agreement).isFile()) {
		QPointer<BasicUserAgreementDialog> dialog = new BasicUserAgreementDialog();
		dialog->SetContent(QUrl::fromLocalFile(agreement));
		const int result = dialog->exec();
		delete dialog;
		if (result == QDialog::Rejected)
			return false;
	}
	if (otherVersion)
		DeleteFilesInFolder("korvolive-studio/sources");
	config_set_string(config, "General", "Version", ClientVersion);
	SaveConfigSafely(config);
	return true;
}

// A launch URL comes from any web page: one that cannot be used is logged (masked) and
// dropped, so that the run goes on as one without it. False for such a URL.
bool AcceptLaunchUrl()
{
	const std::string refusal = LaunchUrlRefusal(LaunchUrl);
	if (refusal.empty()) {
		ApplyLaunchUrlCredentials(App()->GetGlobalConfig(), LaunchUrl);
		blog(LOG_INFO, "[login]:%s", MaskLaunchUrl(LaunchUrl).c_str());
		return true;
	}
	blog(LOG_WARNING, "[login]:the launch link is not used, %s", refusal.c_str());
	LaunchUrl.clear();
	return false;
}

// Signs in automatically with the launch URL's channel and password, or through the
// sign-in dialog (also when the automatic sign-in fails, and told so when the launch URL
// was refused). False when nobody signed in.
bool SignIn(bool launchUrlRefused)
{
	QPointer<BasicLogin> login = new BasicLogin();
	if (launchUrlRefused)
		login->ShowLaunchUrlRefused();
	if (!LaunchUrl.empty()) {
		LaunchSignIn launch = ParseLaunchSignIn(LaunchUrl);
		LaunchUrl = launch.url;
		if (login->Login(launch.channel, launch.password)) {
			delete login;
			return true;
		}
	}
	// The dialog deletes itself when its modal run ends.
	return login->exec() == QDialog::Accepted;
}

void SetBackgroundHotkeys(Qt::ApplicationState state)
{
	obs_hotkey_enable_background_press(state != Qt::ApplicationActive);
}

} // namespace

bool OBSApp::OBSInit()
{
	ProfileScope("OBSApp::OBSInit");

	if (AcquireSingleInstanceLock(instanceLockWaitMs) == InstanceLock::Held) {
		BasicMsgBox::ShowInfo(nullptr, QTStr("ProgramIsRuning"), QTStr("Basic.MsgBox.IKnow"));
		return false;
	}
	// No other run can be saving now: what a killed one left half saved goes.
	RemoveSaveLeftovers();

	if (!StartLibobs(locale, profilerStrings))
		return false;
	// The hub, the engine and the room client, until the last window is gone (run_program).
	ProcessServices::Start();

	const bool launchUrlRefused = !LaunchUrl.empty() && !AcceptLaunchUrl();

	if (BasicSoftwareUpdate::CheckForUpdate() == 1)
		return false;

	if (!ConfirmNewVersion(globalConfig))
		return false;

	if (!SignIn(launchUrlRefused))
		return false;

	RoomManager *room = RoomManager::GetInstance();
	if (!room)
		return false;
	const int liveScene = room->GetLiveScene();
	BasicMainWindow *window = CreateMainWindow(liveScene);
	mainWindow = window;
	if (!window) {
		blog(LOG_ERROR, "[startup]:no main window for live scene %d", liveScene);
		return false;
	}

	const std::string reportArgs =
	    "-channel " + room->GetLoginData().channelId + " -language " + locale + " ";
	UpdateReportDumpArgs(reportArgs.c_str());

	window->setAttribute(Qt::WA_DeleteOnClose);
	connect(window, &QObject::destroyed, this, &QCoreApplication::quit, Qt::QueuedConnection);
	InitMainWindow(window);
	blog(LOG_INFO, "[startup]:the main window of live scene %d is up", liveScene);

	connect(this, &QGuiApplication::applicationStateChanged, this, &SetBackgroundHotkeys,
		Qt::DirectConnection);
	SetBackgroundHotkeys(applicationState());
	return true;
}
