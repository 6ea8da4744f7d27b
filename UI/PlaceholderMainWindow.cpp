/*
 * Shows a centred window with a badge, a headline and details for the mode that a scene number
 * selects, and ends the room when it closes. The constructor only stores the scene, tags the
 * window and sizes it; InitWindow then adds the layout and text and shows it. InitWindow reads the
 * login data through RoomManager, and closeEvent destroys that same instance, so the texts must be
 * built before the window closes.
 */
#include "PlaceholderMainWindow.h"
#include "EngineEventObserve.h"
#include "RoomManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace
{

struct ModeNames {
	const char *scene;
	const char *mode;
	const char *windowClass;
};

// The live scene number is the index, so the order of the rows matters: scene 1 gives "topclass",
// ZovodaRidud and ZovodaRidudMainWindow. Both users index without a range check, so the scene must
// be 0 to 2.
const ModeNames modes[] = {
	{"alone", "RevaVeruvoviz", "BasicLiveHelper"},
	{"topclass", "ZovodaRidud", "ZovodaRidudMainWindow"},
	{"ppt", "RudorEruza", "RudorEruzaMainWindow"},
};

} // namespace

PlaceholderMainWindow::PlaceholderMainWindow(int scene, QWidget *parent)
    : QWidget(parent), liveScene(scene)
{
	setObjectName("placeholderMainWindow");
	setProperty("modeClass", modes[liveScene].windowClass);
	resize(960, 600);
}

void PlaceholderMainWindow::InitWindow()
{
	const ModeNames &names = modes[liveScene];
	const LoginData &login = RoomManager::GetInstance()->GetLoginData();
	const QString channel = QString::fromStdString(login.account.empty() ? login.channelId
									 : login.account);
	setWindowTitle(QString("KorvoLive %1 - %2 (placeholder)").arg(channel, names.mode));

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(48, 48, 48, 48);
	layout->setSpacing(16);
	layout->addStretch();
	auto *badge = new QLabel("PLACEHOLDER", this);
	badge->setObjectName("placeholderBadge");
	auto *headline = new QLabel(QString("%1 main window").arg(names.mode), this);
	headline->setObjectName("placeholderHeadline");
	// The last call fills %2 to %5 in one pass, so a percent marker inside a channel or nickname
	// is not replaced in turn.
	auto *details = new QLabel(
	    QString("Live scene %1 (\"%2\") opens %3.\nSigned in to channel %4 as %5.\n\n"
		    "The mode's main window is not built yet: this window stands in for it.")
		.arg(liveScene)
		.arg(names.scene, names.windowClass, channel,
		     QString::fromStdString(login.nickname)),
	    this);
	details->setObjectName("placeholderDetails");
	for (QLabel *label : {badge, headline, details}) {
		label->setAlignment(Qt::AlignCenter);
		layout->addWidget(label);
	}
	layout->addStretch();

	// Without a primary screen the window keeps its default position. With a 1920x1080 area at the
	// origin, the centres (959, 539) and (479, 299) put the corner at (480, 240).
	if (QScreen *screen = QGuiApplication::primaryScreen())
		move(screen->availableGeometry().center() - rect().center());
	show();
}

void PlaceholderMainWindow::closeEvent(QCloseEvent *event)
{
	// The last steps of a main window's shutdown: hidden, then the room client and the
	// hub go.
	if (!closed) {
		// Set before the teardown, so that a repeated close event is still accepted but does not
		// destroy the room and the hub twice.
		closed = true;
		hide();
		RoomManager::DestroyInstance();
		EngineEventObserve::Release();
	}
	event->accept();
}
