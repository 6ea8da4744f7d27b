/*
 * Runs a screen share: a frameless region dialog, a toolbar window of its own and a camera panel
 * around a scene made for the share. The constructor subscribes to the hub and then asks the main
 * window for a new scene; OnAddSource takes that scene and adds the screen source, and new items
 * pass from OnAddSceneItem, queued, to OnSetMonitor and LayOutShare. The start button asks the
 * room to start or stop, while OnRoomStart and OnRoomStop change the button and clock. In RTC mode
 * the encoder values are swapped on opening and put back in closeEvent, which also removes the
 * scene.
 */
#include "MonitorLiveDialog.h"
#include "LinkWatch.h"
#include "BasicMainWindow.h"
#include "CameraCaptureDialog.h"
#include "DevicesSettingsDialog.h"
#include "EngineEventObserve.h"
#include "InputVolumeButton.h"
#include "ModeWindowParts.h"
#include "MonitorRegionGeometry.h"
#include "MonitorViewContain.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "RoomManager.h"
#include "SourceControlWidget.h"
#include "ToolBarSlide.h"
#include "ToolButton.h"
#include "WidgetHelpers.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include <enginekit/ItemGeometry.h>
#include <enginekit/LiveCoreEngine.h>

namespace
{

const char screenSourceId[] = "monitor_capture";
const char cameraSourceId[] = "dshow_input";
const char cameraName[] = "camera_device";
// The constructor subscribes from this list and the destructor unsubscribes from it, so the two
// stay matched; each name has a method of the same name below.
const char *const subscribedEvents[] = {"OnRoomStart", "OnRoomStop", "OnAddSource",
					"OnAddSceneItem", "OnRemoveSceneItem"};
const int toolBarHeight = 60;

int LocalRole()
{
	// With no local user the role is unknown, and in RTC mode StartsOwnLive then answers false.
	SharedUserPtr local = RoomClient::LocalUser();
	return local ? local->GetUserRole() : RoleUnknown;
}

// How long the live has run: the published video's time for a live of the host's own,
// the room's time otherwise.
qint64 LiveElapsedMs(bool ownLive)
{
	RoomClient *room = RoomClient::Instance();
	if (!room)
		return 0;
	// A room that is not a RoomManager falls through to the room's time, even for a live of the
	// host's own.
	if (ownLive) {
		if (auto *manager = dynamic_cast<RoomManager *>(room))
			return qint64(manager->GetVideoFrameTimeMs());
	}
	return qint64(room->GetElapsedTimeMs());
}

bool IsSourceOf(obs_sceneitem_t *item, const char *id)
{
	// A null item, source or id ends as false, so strcmp never sees a null pointer.
	obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
	const char *itemId = source ? obs_source_get_id(source) : nullptr;
	return itemId && strcmp(itemId, id) == 0;
}

// One look of a widget: the value of its style sheet's state property and its text.
struct Look {
	const char *state;
	QString text;
};

// The widest the widget's size hint gets over the looks; the widget is left as it was.
template <typename Widget>
int WidestLook(Widget *widget, const char *property, std::initializer_list<Look> looks)
{
	const QVariant state = widget->property(property);
	const QString text = widget->text();
	int widest = 0;
	for (const Look &look : looks) {
		widget->setProperty(property, look.state);
		// The style sheet's rules for the new state reach the size hint only after a repolish, so
		// it must come before the measuring, and once more after the old state is put back.
		RepolishWidget(widget);
		widget->setText(look.text);
		widest = std::max(widest, widget->sizeHint().width());
	}
	widget->setProperty(property, state);
	RepolishWidget(widget);
	widget->setText(text);
	return widest;
}

ToolButton *MakeToolButton(QWidget *parent, const char *name, const char *textKey,
			   const char *normal, const char *hover)
{
	auto *button = new ToolButton(parent);
	button->setObjectName(name);
	button->setText(QTStr(textKey));
	button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	button->setIconSize(QSize(24, 24));
	button->setMinimumSize(60, 60);
	button->setCursor(Qt::PointingHandCursor);
	button->SetIcons(normal, hover);
	return button;
}

} // namespace

// The scene shown before is the main window's to go back to: the share never touches it.
MonitorLiveDialog::MonitorLiveDialog(QWidget *parent, [[maybe_unused]] OBSScene currentScene)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
	setObjectName("monitorLiveDialog");
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	outputMode = engine->GetOutputMode();
	mainWindow = qobject_cast<BasicMainWindow *>(App()->GetMainWindow());

	setAttribute(Qt::WA_DeleteOnClose);
	setAttribute(Qt::WA_TranslucentBackground);
	setAttribute(Qt::WA_NoSystemBackground);
	setAttribute(Qt::WA_MouseTracking);
	setMouseTracking(true);
	SetAlwaysOnTop(this, true);
	setMinimumSize(MonitorRegion::minimumWidth, 80);
	const bool active = engine->IsActive();

	BuildToolBar();
	const bool ownLive = StartsOwnLive();
	startButton->setEnabled(ownLive);
	if (active) {
		startButton->setText(QTStr("LiveEnd"));
		startButton->setProperty("mode", "stop");
		RepolishWidget(startButton);
		// Sharing can begin in the middle of a live, so the start is reckoned back from now: with
		// 90000 ms elapsed the clock opens at 00:01:30.
		startTime = QDateTime::currentDateTime().addMSecs(-LiveElapsedMs(ownLive));
		durationTimer->start(1000);
		UpdateDuration();
	}

	menu = new QMenu(toolBarFrame);
	QAction *typeAction = menu->addAction(QTStr("MonitorRegion"));
	typeAction->setObjectName("monitorTypeAction");
	typeAction->setProperty("type", true);
	connect(typeAction, &QAction::triggered, this, &MonitorLiveDialog::OnMonitorTypeChanged);

	currentScreen = QGuiApplication::primaryScreen();
	if (currentScreen) {
		screenOrigin = currentScreen->geometry().topLeft();
		screenSize = currentScreen->geometry().size();
		connect(currentScreen, &QScreen::geometryChanged, this,
			[this] { FollowScreen(currentScreen); });
	}
	// Comes after BuildToolBar, because the width is taken from the size hint of the filled
	// toolbar.
	PlaceToolBar();
	toolBarWindow->show();

	slide = new ToolBarSlide(this, toolBarWindow, toolBarFrame);
	connect(slide, &ToolBarSlide::AutoHideDue, this, [this] {
		// An open menu or a cursor over the toolbar means it is in use, so this timeout passes
		// without hiding it.
		if ((menu && menu->isVisible()) ||
		    toolBarWindow->geometry().contains(QCursor::pos()))
			return;
		// The hide stops the timer, unless the toolbar is still coming down.
		slide->Hide();
	});
	slide->AutoHideTimer()->start();
	toolBarWindow->installEventFilter(this);
	toolBarFrame->installEventFilter(this);
	connect(closeButton, &QPushButton::clicked, this, &MonitorLiveDialog::OnCloseMonitor);
	connect(cameraButton, &QToolButton::clicked, this, &MonitorLiveDialog::OnOpenCamera);
	connect(monitorButton, &QToolButton::clicked, this, &MonitorLiveDialog::OnNewMonitor);
	connect(interactButton, &QToolButton::clicked, this, &MonitorLiveDialog::OnWebInteract);
	connect(startButton, &QPushButton::clicked, this, &MonitorLiveDialog::OnStartStream);
	if (mainWindow)
		connect(membersButton, &QToolButton::clicked, mainWindow,
			&BasicMainWindow::OnToggleUserTab);
	connect(qApp, &QGuiApplication::primaryScreenChanged, this,
		&MonitorLiveDialog::OnScreenChanged);
	connect(qApp, &QGuiApplication::screenAdded, this, &MonitorLiveDialog::OnScreenChanged);
	connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen *screen) {
		if (screen == currentScreen)
			CurrentScreenGone();
		OnScreenChanged(screen);
	});

	// Needs screenSize, which is set above, to find the panel's place.
	CreateCameraPanel();
	RecomputeAspect();
	for (const char *name : subscribedEvents)
		EngineEventObserve::SubscribeEvents(this, {name});
	SwapRtcEncoder(true);

	// The new scene comes back as "OnAddSource", where it becomes the share scene.
	if (mainWindow) {
		// Set before the request, because OnAddSource ignores every scene that arrives while the
		// flag is still false. The subscriptions above have to be in place by now for the same
		// reason.
		shareSceneAsked = true;
		mainWindow->SourceControl()->on_addScenes_clicked();
	}
	// Null when no source has this name; OnOpenCamera then offers the capture dialog instead.
	OBSSourceAutoRelease camera = obs_get_source_by_name(cameraName);
	cameraSource = camera.Get();
}

MonitorLiveDialog::~MonitorLiveDialog()
{
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *name : subscribedEvents)
			hub->Unsubscribe(name, this);
	}
	// Panel and toolbar window are created without a parent, so no parent deletes them. Either may
	// already be gone, and deleting the null pointer then does nothing.
	delete panel.data();
	delete toolBarWindow.data();
}

void MonitorLiveDialog::BuildToolBar()
{
	// A window of its own rather than a child, so that it stays on screen when OnSetMonitor hides
	// the dialog.
	auto *window = new QWidget(nullptr, Qt::FramelessWindowHint);
	toolBarWindow = window;
	window->setObjectName("toolBarWindow");
	window->setAttribute(Qt::WA_DeleteOnClose);
	if (mainWindow)
		window->setWindowTitle(mainWindow->windowTitle());
	SetAlwaysOnTop(window, true);
	toolBarFrame = new QFrame(window);
	toolBarFrame->setObjectName("toolBarFrame");
	toolBarFrame->move(0, 0);
	toolBarFrame->setMinimumWidth(450);
	toolBarFrame->setFixedHeight(toolBarHeight);
	toolBarFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

	OBSSourceAutoRelease mic = obs_get_output_source(2);
	microphone = mic.Get();
	auto *audioColumn = new QVBoxLayout;
	audioColumn->setSpacing(12);
	audioColumn->setContentsMargins(6, 6, 6, 8);
	audioButton = new InputVolumeButton(microphone, toolBarFrame);
	audioButton->setFixedSize(28, 28);
	auto *audioLabel = new QLabel(QTStr("Micphone"), toolBarFrame);
	audioLabel->setObjectName("audioLable");
	audioColumn->addWidget(audioButton, 0, Qt::AlignCenter);
	audioColumn->addWidget(audioLabel, 0, Qt::AlignCenter);

	cameraButton = MakeToolButton(toolBarFrame, "openCamBtn", "Camera",
				      ":res/images/video/open_camera_normal.svg",
				      ":res/images/video/open_camera_hover.svg");
	cameraButton->setCheckable(true);
	cameraButton->SetCheckedIcons(":res/images/video/close_camera_normal.svg",
				      ":res/images/video/close_camera_hover.svg");
	// Checked stands for the camera being off, as it is when a share begins; a click unchecks the
	// button, and OnOpenCamera checks it again if the capture dialog is cancelled.
	cameraButton->setChecked(true);
	monitorButton = MakeToolButton(toolBarFrame, "newMonitorBtn", "NewMonitor",
				       ":res/images/monitor/new_monitor_normal.svg",
				       ":res/images/monitor/new_monitor_active.svg");
	membersButton = MakeToolButton(toolBarFrame, "userMemberBtn", "ChatAndUserMembers",
				       ":res/images/monitor/user_member_normal.svg",
				       ":res/images/monitor/user_member_active.svg");
	interactButton = MakeToolButton(toolBarFrame, "webInteractBtn", "WebInteract",
					":res/images/monitor/web_interaction_normal.svg",
					":res/images/monitor/web_interaction_active.svg");

	closeButton = new QPushButton(QTStr("CloseMonitor"), toolBarFrame);
	closeButton->setObjectName("closeButton");
	closeButton->setMinimumSize(64, 24);
	closeButton->setCursor(Qt::PointingHandCursor);
	startButton = new QPushButton(QTStr("LiveStart"), toolBarFrame);
	startButton->setObjectName("startLiveBtn");
	startButton->setProperty("mode", "start");
	startButton->setMinimumSize(64, 24);
	startButton->setCursor(Qt::PointingHandCursor);
	durationLabel = new QLabel(QTStr("NoLiveStart"), toolBarFrame);
	durationLabel->setObjectName("durationLabel");
	durationLabel->setMinimumSize(48, 18);
	durationLabel->setAlignment(Qt::AlignCenter);
	durationTimer = new QTimer(durationLabel);
	connect(durationTimer, &QTimer::timeout, this, &MonitorLiveDialog::UpdateDuration);

	auto *layout = new QHBoxLayout(toolBarFrame);
	layout->setSpacing(16);
	layout->setContentsMargins(16, 0, 16, 0);
	layout->addLayout(audioColumn);
	layout->addWidget(cameraButton);
	layout->addWidget(membersButton);
	layout->addWidget(interactButton);
	layout->addWidget(monitorButton);
	layout->addWidget(closeButton);
	layout->addWidget(startButton);
	layout->addStretch(1);
	layout->addWidget(durationLabel);
	FitChangingTexts();
}

// Measures each text in the style of its own state and raises the minimum widths to the widest.
// The sample of 100 * 3600 seconds reads 100:00:00, so the clock has room for three digits of
// hours.
void MonitorLiveDialog::FitChangingTexts()
{
	// The toolbar keeps the width it was placed with: the clock and the start button take
	// the room of their widest state from the start, so no state squeezes a text.
	const int clock = WidestLook(durationLabel, "state",
				     {{"", QTStr("NoLiveStart")},
				      {"", FormatDuration(100 * 3600)},
				      {"interrupted", QTStr("LiveReconnecting")}});
	durationLabel->setMinimumWidth(std::max(durationLabel->minimumWidth(), clock));
	const int start = WidestLook(startButton, "mode",
				     {{"start", QTStr("LiveStart")}, {"stop", QTStr("LiveEnd")}});
	startButton->setMinimumWidth(std::max(startButton->minimumWidth(), start));
}

void MonitorLiveDialog::PlaceToolBar()
{
	QScreen *primary = QGuiApplication::primaryScreen();
	const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 720);
	const int width = toolBarFrame->sizeHint().width();
	toolBarWindow->resize(width, toolBarHeight);
	// Centred at the top of the area left free by the task bar: 600 wide on an available width of
	// 1920 starts 660 from the left edge.
	toolBarWindow->move(available.left() + (available.width() - width) / 2, available.top());
}

// The role is read anew on each call, so the answer can change during a share when the local
// user's role does; OnRoomStop asks again for that reason.
bool MonitorLiveDialog::StartsOwnLive() const
{
	return outputMode == OutputModeCDN || outputMode == OutputModeRecord ||
	       (outputMode == OutputModeRTC && LocalRole() == RoleMaster);
}

void MonitorLiveDialog::RecomputeAspect()
{
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	const int cx = profile ? int(config_get_uint(profile, "Video", "OutputCX")) : 0;
	const int cy = profile ? int(config_get_uint(profile, "Video", "OutputCY")) : 0;
	const QSize aspect = MonitorRegion::Aspect(cx, cy);
	aspectWidth = aspect.width();
	aspectHeight = aspect.height();
}

MonitorViewContain *MonitorLiveDialog::CameraPanel() const
{
	return panel;
}

// The encoder.

void MonitorLiveDialog::SwapRtcEncoder(bool save)
{
	if (outputMode != OutputModeRTC)
		return;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	config_t *profile = engine->Config();
	if (!profile)
		return;
	const bool active = engine->IsActive();
	if (save) {
		// Read before anything is written, since the share values are worked out from these and
		// closing puts exactly these back.
		savedRtcEncoder = RtcShareEncoder::Read(profile);
		const RtcEncoderValues share = RtcShareEncoder::ShareValues(
		    savedRtcEncoder, int(config_get_uint(profile, "Video", "OutputCX")),
		    int(config_get_uint(profile, "Video", "OutputCY")));
		// A running live gets the share values straight into its encoder and the profile keeps its
		// own; with the engine idle they go into the profile.
		if (active)
			engine->ResetVideoEncoder(share.width, share.height, share.fps, share.kbps);
		else
			RtcShareEncoder::Write(profile, share);
		return;
	}
	if (active)
		engine->ResetVideoEncoder(savedRtcEncoder.width, savedRtcEncoder.height,
					  savedRtcEncoder.fps, savedRtcEncoder.kbps);
	// Written whether or not the engine is active: the live may have started or stopped since the
	// share began, so the present state does not tell whether the profile holds share values.
	RtcShareEncoder::Write(profile, savedRtcEncoder);
}

// The live.

QString MonitorLiveDialog::FormatDuration(qint64 seconds)
{
	// A system clock set back would give a negative time, shown as 00:00:00. Otherwise 3725
	// seconds become 01:02:05, and hours run on past 24 without turning into days.
	seconds = std::max<qint64>(seconds, 0);
	return QString("%1:%2:%3")
	    .arg(seconds / 3600, 2, 10, QChar('0'))
	    .arg((seconds / 60) % 60, 2, 10, QChar('0'))
	    .arg(seconds % 60, 2, 10, QChar('0'));
}

void MonitorLiveDialog::UpdateDuration()
{
	// The time is worked out from startTime, not counted in ticks, so late ticks add no error. It
	// also runs on while the link is down, and the first time shown afterwards includes the
	// outage.
	durationLabel->setText(linkDown ? QTStr("LiveReconnecting")
				: FormatDuration(startTime.secsTo(QDateTime::currentDateTime())));
}

void MonitorLiveDialog::WatchLinks(LinkWatch *watch)
{
	links = watch;
	if (watch)
		connect(watch, &LinkWatch::Changed, this, &MonitorLiveDialog::ShowLinks);
	// A link that went down before the connection was made sends no signal for it, so the state is
	// read once here. With a null watch this call ends an interrupted look.
	ShowLinks();
}

void MonitorLiveDialog::ShowLinks()
{
	const bool down = links && links->Live() && links->Down();
	// Changed may come without a change in what is shown; the costly repolish is then spared.
	if (down == linkDown)
		return;
	linkDown = down;
	durationLabel->setProperty("state", down ? "interrupted" : "");
	RepolishWidget(durationLabel);
	// With the clock stopped the label says that no live runs, and an update would overwrite that
	// with a time.
	if (durationTimer->isActive())
		UpdateDuration();
}

void MonitorLiveDialog::StartClock()
{
	startTime = QDateTime::currentDateTime().addMSecs(-LiveElapsedMs(StartsOwnLive()));
	durationTimer->start(1000);
	UpdateDuration();
}

// One button both starts and ends the live; the engine's streaming state decides which, not the
// button's text. Ending asks first, and starting leaves the button disabled until the room
// answers.
void MonitorLiveDialog::OnStartStream()
{
	RoomClient *room = RoomClient::Instance();
	if (!room) {
		// Without the room client nothing would ever bring the button back.
		blog(LOG_WARNING, "[MonitorLive]: no room client to start or stop the live");
		return;
	}
	if (LiveCoreEngine::GetEngine()->StreamingActive()) {
		// Both buttons are off while the question is open, so neither a second question nor the
		// end of the share can come in under it.
		startButton->setEnabled(false);
		closeButton->setEnabled(false);
		// Over the toolbar the host pressed it on: the dialog itself is the region frame,
		// hidden while the whole screen is shared.
		const bool end = ModeWindowParts::ConfirmEndLive(toolBarWindow);
		// The question runs its own event loop, in which the live may have stopped or the room
		// client gone, so both are looked up again.
		if (end && RoomClient::Instance() && LiveCoreEngine::GetEngine()->StreamingActive())
			RoomClient::Instance()->StopLive();
		// A stop the room refuses reports nothing: the button then stays usable.
		if (!end || !LiveCoreEngine::GetEngine()->StreamingActive() ||
		    LocalRole() != RoleMaster)
			startButton->setEnabled(true);
		closeButton->setEnabled(true);
		return;
	}
	// A start the room refuses comes back as "OnRoomStop", which enables the button.
	startButton->setEnabled(false);
	room->StartLive();
}

// Neither argument is read: StartClock takes the elapsed time from the room itself.
void MonitorLiveDialog::OnRoomStart(bool, qlonglong)
{
	startButton->setProperty("mode", "stop");
	RepolishWidget(startButton);
	startButton->setText(QTStr("LiveEnd"));
	startButton->setEnabled(true);
	StartClock();
}

void MonitorLiveDialog::OnRoomStop(int code)
{
	durationTimer->stop();
	// Cleared together with the label's look. Left true, it would make ShowLinks take the next
	// live's first interruption for no change and not show it.
	linkDown = false;
	durationLabel->setProperty("state", "");
	RepolishWidget(durationLabel);
	durationLabel->setText(QTStr("NoLiveStart"));
	startButton->setProperty("mode", "start");
	RepolishWidget(startButton);
	startButton->setText(QTStr("LiveStart"));
	// Someone who cannot start a live of their own gets the button back disabled.
	startButton->setEnabled(StartsOwnLive());
	if (code != 0)
		blog(LOG_INFO, "[MonitorLive]: the live stopped while sharing (code %d)", code);
}

// The share scene and its items.

void MonitorLiveDialog::OnAddSource(OBSSource source)
{
	// Null for a source that is not a scene; such sources are passed over.
	obs_scene_t *scene = obs_scene_from_source(source);
	// The first scene after the dialog asked for one is the share scene; any other
	// scene is someone else's.
	if (!scene || !shareSceneAsked || shareScene)
		return;
	shareScene = scene;
	if (closed) {
		// It came after the share ended: nobody shares from it.
		obs_source_remove(source);
		return;
	}
	const QString display = QString::fromUtf8(obs_source_get_display_name(screenSourceId));
	QString name = display;
	// Looks for a free name, since sources are found by name: if the plain display name is taken,
	// the name with 1 is tried, then with 2, and so on.
	for (int counter = 1;; ++counter) {
		OBSSourceAutoRelease existing = obs_get_source_by_name(name.toUtf8().constData());
		if (!existing)
			break;
		name = QString("%1 %2").arg(display).arg(counter);
	}
	OBSSourceAutoRelease screen = LiveCoreEngine::GetEngine()->AddSource(
	    shareScene, screenSourceId, name.toUtf8().constData(), nullptr, true);
}

void MonitorLiveDialog::OnAddSceneItem(OBSSceneItem item)
{
	// Queued, so that the layout changes the scene only after the engine's report has returned;
	// the argument keeps a reference to the item until then.
	QMetaObject::invokeMethod(this, "OnSetMonitor", Qt::QueuedConnection,
				  Q_ARG(OBSSceneItem, item));
}

void MonitorLiveDialog::OnSetMonitor(OBSSceneItem item)
{
	// The event tells of items in whatever scene; only those of the share scene are laid out here.
	if (!item || obs_sceneitem_get_scene(item) != shareScene.Get())
		return;
	if (IsSourceOf(item, screenSourceId)) {
		screenItem = item;
		screenSource = obs_sceneitem_get_source(item);
		RebuildMonitorMenu();
		// A share begins with the whole screen: no crop, and the region frame, which is this
		// dialog, hidden.
		SetScreenCrop(0, 0, 0, 0);
		hide();
	} else if (IsSourceOf(item, cameraSourceId)) {
		cameraItem = item;
		// A camera that is newly added starts in the corner, even if the one before it filled the
		// canvas.
		cameraLarge = false;
		SetPanelCamera(obs_sceneitem_get_source(item));
	} else {
		return;
	}
	LayOutShare();
}

void MonitorLiveDialog::LayOutShare()
{
	// Without a camera the screen is large and nothing is small. With one, cameraLarge decides
	// which of the two fills the canvas, and the other becomes small; a camera that arrives before
	// the screen is already put in the corner.
	obs_sceneitem_t *large = cameraLarge && cameraItem ? cameraItem.Get() : screenItem.Get();
	obs_sceneitem_t *small = cameraItem && large == screenItem.Get() ? cameraItem.Get()
					   : cameraItem			  ? screenItem.Get()
									  : nullptr;
	// Fitted to the whole canvas whatever its size: the screen, or the region's inside,
	// as large as the canvas takes it.
	if (large)
		StretchToScreen(large, OBS_BOUNDS_SCALE_INNER);
	if (!small)
		return;
	obs_video_info video = {};
	if (!obs_get_video_info(&video))
		return;
	const QRect box =
	    MonitorRegion::CornerPicture(QSize(int(video.base_width), int(video.base_height)));
	// The current values are read first and then overwritten. Scale and rotation go back to
	// neutral, because the bounds alone are to give the size and an earlier transform would
	// distort the picture.
	obs_transform_info info;
	obs_sceneitem_get_info(small, &info);
	vec2_set(&info.pos, float(box.x()), float(box.y()));
	info.rot = 0.0f;
	vec2_set(&info.scale, 1.0f, 1.0f);
	info.alignment = OBS_ALIGN_LEFT | OBS_ALIGN_TOP;
	info.bounds_type = OBS_BOUNDS_SCALE_INNER;
	info.bounds_alignment = OBS_ALIGN_CENTER;
	vec2_set(&info.bounds, float(box.width()), float(box.height()));
	obs_sceneitem_set_info(small, &info);
	// The large item covers the whole canvas, so the small one would vanish behind it in any lower
	// place.
	obs_sceneitem_set_order(small, OBS_ORDER_MOVE_TOP);
}

void MonitorLiveDialog::OnSwitchLarge()
{
	if (!cameraItem || !screenItem)
		return;
	cameraLarge = !cameraLarge;
	LayOutShare();
}

void MonitorLiveDialog::OnRemoveSceneItem(OBSSceneItem item)
{
	if (!IsSourceOf(item, cameraSourceId))
		return;
	// Once the item is forgotten, LayOutShare finds no camera and gives the canvas back to the
	// screen, also when the camera was the large picture.
	if (item == cameraItem) {
		cameraItem = nullptr;
		cameraLarge = false;
		LayOutShare();
	}
	cameraButton->setText(QTStr("Camera"));
	// Queued: the removal may be reported inside the engine's scene lock, which the render
	// thread waits for while it holds the displays the panel's camera view would take down.
	QMetaObject::invokeMethod(
	    this, [this] { ClearPanelCamera(); }, Qt::QueuedConnection);
}

void MonitorLiveDialog::OnOpenCamera()
{
	// The capture dialog below runs an event loop, in which a click on the close button could end
	// the share while this method is still at work.
	closeButton->setEnabled(false);
	// The camera is on while the share scene holds its item, even before the panel shows it.
	if (PanelHasCamera() || cameraItem) {
		if (cameraItem)
			obs_sceneitem_remove(cameraItem);
	} else if (cameraSource) {
		// The program's camera itself, not a second source on its device (which one
		// source holds already); shown, since it is turned on to be published.
		if (shareScene)
			obs_scene_add(shareScene, cameraSource);
	} else {
		// Held weakly, because the dialog can be deleted with its parent while exec runs; the
		// delete afterwards then meets a null pointer.
		QPointer<CameraCaptureDialog> dialog =
		    new CameraCaptureDialog(this, shareScene, true);
		dialog->move(screenOrigin.x() + (screenSize.width() - dialog->width()) / 2,
			     screenOrigin.y() + (screenSize.height() - dialog->height()) / 2);
		const int result = dialog->exec();
		delete dialog.data();
		// The click has already unchecked the button, and a cancelled dialog brings no camera, so
		// the check is put back.
		if (result == QDialog::Rejected)
			cameraButton->setChecked(true);
	}
	closeButton->setEnabled(true);
}

// The close.

void MonitorLiveDialog::OnCloseMonitor()
{
	closeButton->setEnabled(false);
	close();
}

void MonitorLiveDialog::closeEvent(QCloseEvent *event)
{
	// A second close event, such as one raised while the first is still being handled, goes
	// straight to QDialog, so the steps below run once.
	if (closed) {
		QDialog::closeEvent(event);
		return;
	}
	// Set before anything else: a share scene that arrives from now on is removed again by
	// OnAddSource.
	closed = true;
	closeButton->setEnabled(false);
	SwapRtcEncoder(false);
	// The panel goes before the scene whose camera it shows. Calls to ClearPanelCamera still in
	// the queue find the pointer null.
	delete panel.data();
	if (shareScene)
		obs_source_remove(obs_scene_get_source(shareScene));
	// Told last, when the encoder values are back and the share scene is removed.
	if (mainWindow)
		mainWindow->OnCloseMonitorLive();
	closeButton->setEnabled(true);
	QDialog::closeEvent(event);
}

bool MonitorLiveDialog::event(QEvent *event)
{
	// QDialog takes Escape as a rejection; it is reported as handled here, so a stray key press
	// does not dismiss the region frame.
	if (event->type() == QEvent::KeyPress &&
	    static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
		return true;
	return QDialog::event(event);
}

void MonitorLiveDialog::OnWebInteract()
{
	// The lambda holds the window and not this dialog, so it may run after the share has closed.
	// The window is also the call's context, and the call is dropped if the window goes first.
	if (BasicMainWindow *window = mainWindow)
		QMetaObject::invokeMethod(
		    window, [window] { window->OnAddInteractClicked(); }, Qt::QueuedConnection);
}

void MonitorLiveDialog::OnDevsSettings()
{
	QPointer<DevicesSettingsDialog> dialog = new DevicesSettingsDialog(mainWindow, this);
	dialog->exec();
	delete dialog.data();
}

// The camera panel.

void MonitorLiveDialog::CreateCameraPanel()
{
	auto *created = new MonitorViewContain(nullptr);
	created->setObjectName("viewContain");
	// On a screen 1920 pixels wide the panel starts at x 1643, y 50.
	created->move(screenSize.width() - 277, 50);
	connect(created, &MonitorViewContain::SwitchWanted, this, &MonitorLiveDialog::OnSwitchLarge);
	panel = created;
}

void MonitorLiveDialog::SetPanelCamera(OBSSource source)
{
	if (panel)
		panel->SetCameraSource(source);
}

// Also reached from the queue, when closeEvent may have deleted the panel already; hence the
// check.
void MonitorLiveDialog::ClearPanelCamera()
{
	if (panel)
		panel->ClearCameraSource();
}

bool MonitorLiveDialog::PanelHasCamera() const
{
	return panel && panel->HasCameraView();
}
