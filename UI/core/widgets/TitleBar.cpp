/*
 * Builds the bar's labels and buttons, keeps them in step with the live state and the available
 * width, and turns mouse drags into moves of the owner window. The constructor creates everything;
 * InitConnections then supplies the owner and the channel's texts, and until it runs dragging does
 * nothing. The live flag and the link flag are stored separately and SetLive combines them into
 * one label. Maximizing is only announced by a signal, whereas minimize and close are connected
 * straight to the owner.
 */
#include "TitleBar.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <enginekit/LiveCoreEngine.h>

#include <util/config-file.h>

namespace
{

QPushButton *IconButton(QWidget *parent, const char *name, const char *toolTip)
{
	auto *button = new QPushButton(parent);
	button->setObjectName(name);
	button->setFixedSize(24, 24);
	button->setCursor(Qt::PointingHandCursor);
	button->setToolTip(QTStr(toolTip));
	button->setFocusPolicy(Qt::NoFocus);
	return button;
}

QPushButton *TextButton(QWidget *parent, const char *name, const char *text)
{
	auto *button = new QPushButton(QTStr(text), parent);
	button->setObjectName(name);
	// Only the minimum is set, so a longer caption can widen the button.
	button->setMinimumWidth(70);
	button->setFixedHeight(24);
	button->setCursor(Qt::PointingHandCursor);
	button->setFocusPolicy(Qt::NoFocus);
	return button;
}

} // namespace

TitleBar::TitleBar(QWidget *parent) : QWidget(parent)
{
	auto *outer = new QHBoxLayout(this);
	outer->setContentsMargins(0, 0, 0, 0);
	auto *background = new QWidget(this);
	background->setObjectName("titleBg");
	outer->addWidget(background);

	versionLabel = new QLabel(QString("%1(%2)").arg("4.3.1").arg("64"), background);
	versionLabel->setObjectName("versionLabel");
	versionLabel->setFixedHeight(20);
	versionLabel->setContentsMargins(8, 0, 8, 0);

	channelLabel = new QLabel(QTStr("ChannelTitle").arg(channelNumber), background);
	channelLabel->setObjectName("channelLabel");
	// The channel and the host's nickname are the service's: shown as typed.
	channelLabel->setTextFormat(Qt::PlainText);
	channelLabel->setMinimumHeight(16);
	channelLabel->setAlignment(Qt::AlignCenter);

	auto *separator = new QFrame(background);
	separator->setObjectName("separate1");
	separator->setFixedSize(1, 12);

	titleName = new QLabel(background);
	titleName->setObjectName("titleName");
	titleName->setTextFormat(Qt::PlainText);
	titleName->setMinimumHeight(16);
	titleName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

	liveLabel = new QLabel(QTStr("LiveStop"), background);
	liveLabel->setObjectName("liveLabel");
	liveLabel->setMinimumWidth(48);
	liveLabel->setFixedHeight(20);
	liveLabel->setAlignment(Qt::AlignCenter);
	liveLabel->setProperty("live", false);

	auto *row = new QHBoxLayout(background);
	row->setSpacing(16);
	row->setContentsMargins(16, 0, 8, 0);
	row->addWidget(versionLabel);
	row->addWidget(channelLabel);
	row->addWidget(separator);
	row->addWidget(titleName);
	row->addWidget(liveLabel);
	row->addStretch();
	// Must come before the two visibility calls below, which use buttons created here.
	BuildButtons(row);

	UpdateSelectModeVisible();
	shareWatchBtn->setVisible(RoomClient::Login().pushSharingEnabled);
}

void TitleBar::BuildButtons(QHBoxLayout *row)
{
	// The widget the row was installed on, which becomes the parent of the label and buttons made
	// here.
	QWidget *background = row->parentWidget();
	auto *buttons = new QHBoxLayout();
	buttons->setSpacing(8);
	buttons->setContentsMargins(0, 0, 0, 0);
	row->addLayout(buttons);

	recordLabel = new QLabel(QTStr("LocalRecording"), background);
	recordLabel->setObjectName("recordLabel");
	recordLabel->setMinimumWidth(64);
	recordLabel->setFixedHeight(18);
	recordLabel->setAlignment(Qt::AlignCenter);
	recordLabel->hide();

	selectModeBtn = TextButton(background, "selectModeBtn", "SelectOutputMode");
	devicesBtn = TextButton(background, "devices", "DeviceSettings");
	helperBtn = IconButton(background, "helper", "Helper");
	settingsBtn = IconButton(background, "settings", "SystemSetting");
	shareWatchBtn = IconButton(background, "shareWatch", "Share");
	alwaysOnTopBtn = IconButton(background, "alwaysOnTop", "AlwaysOnTop");
	alwaysOnTopBtn->setCheckable(true);
	minimizeBtn = IconButton(background, "minimize", "Minimize");
	maximizeBtn = IconButton(background, "maximize", "Maximize");
	maximizeBtn->setCheckable(true);
	closeBtn = IconButton(background, "close", "Close");
	closeBtn->setAutoDefault(false);

	connect(selectModeBtn, &QPushButton::clicked, this, &TitleBar::SelectModeClicked);
	connect(devicesBtn, &QPushButton::clicked, this, &TitleBar::DeviceSettingsClicked);
	connect(helperBtn, &QPushButton::clicked, this, &TitleBar::HelperClicked);
	connect(settingsBtn, &QPushButton::clicked, this, &TitleBar::SystemSettingsClicked);
	connect(shareWatchBtn, &QPushButton::clicked, this, &TitleBar::ShareWatchClicked);
	// clicked comes from the user's clicks alone, while toggled, used for maximize, also fires
	// when the program changes the state, as the double click on the bar does.
	connect(alwaysOnTopBtn, &QPushButton::clicked, this, &TitleBar::AlwaysOnTopClicked);
	connect(maximizeBtn, &QPushButton::toggled, this, &TitleBar::MaximizeToggled);

	// The order of this list is the order from left to right in the bar.
	for (QWidget *widget :
	     {static_cast<QWidget *>(recordLabel), static_cast<QWidget *>(selectModeBtn),
	      static_cast<QWidget *>(devicesBtn), static_cast<QWidget *>(helperBtn),
	      static_cast<QWidget *>(settingsBtn), static_cast<QWidget *>(shareWatchBtn),
	      static_cast<QWidget *>(alwaysOnTopBtn), static_cast<QWidget *>(minimizeBtn),
	      static_cast<QWidget *>(maximizeBtn), static_cast<QWidget *>(closeBtn)})
		buttons->addWidget(widget);

	// The tooltip names what the next click will do, so it changes with the checked state.
	connect(alwaysOnTopBtn, &QPushButton::toggled, this, [this](bool checked) {
		alwaysOnTopBtn->setToolTip(
		    QTStr(checked ? "CancelAlwaysOnTop" : "Basic.TitleBar.AlwaysOnTop"));
	});
	connect(maximizeBtn, &QPushButton::toggled, this, [this](bool checked) {
		maximizeBtn->setToolTip(QTStr(checked ? "Restore" : "Maximize"));
	});
}

void TitleBar::InitConnections(QWidget *newOwner, const QString &title, const QString &number)
{
	// Call this once: a second call would add the minimize and close connections again.
	owner = newOwner;
	channelTitle = title;
	channelNumber = number;
	channelLabel->setText(QTStr("ChannelTitle").arg(channelNumber));
	ElideChannelTitle();

	// Minimize and close act on the owner itself; what the other buttons mean is the
	// owner's, which hears them through the bar's signals.
	connect(minimizeBtn, &QPushButton::clicked, owner, &QWidget::showMinimized);
	connect(closeBtn, &QPushButton::clicked, owner, &QWidget::close);
}

void TitleBar::UpdateSelectModeVisible()
{
	SharedUserPtr local = RoomClient::LocalUser();
	// Without a local user the role is unknown, and the button stays hidden.
	int role = local ? local->GetUserRole() : RoleUnknown;
	int scene = RoomClient::LiveScene();
	const LoginData &login = RoomClient::Login();
	bool pureRtcZephyr = login.pureRtcEnabled && login.rtcOutputId == "zephyr_link";

	// Only the master sees the button. Outside the two scenes named below that is enough; within
	// them the login must also allow interaction (a limit other than 0) and must not use the pure
	// RTC output tested above.
	bool visible;
	if (role != RoleMaster)
		visible = false;
	else if (scene != LiveSceneTopClass && scene != LiveScenePpt)
		visible = true;
	else
		visible = login.InteractNumLimit != 0 && !pureRtcZephyr;
	selectModeBtn->setVisible(visible);
}

void TitleBar::ElideChannelTitle()
{
	// A bar 1000 wide leaves 275: a title of 200 gets 200 and is shown whole, one of 400 is elided
	// to 275. At 1200 there is 475: a title of 400 is still shown whole, but one of 600 is elided
	// to 276, since the cap applies only to titles that do not fit.
	int avail = width() - reservedWidth;
	if (avail < 0) {
		titleName->setText(channelTitle);
		return;
	}
	titleName->setMinimumWidth(avail);
	int advance = titleName->fontMetrics().horizontalAdvance(channelTitle);
	if (avail > advance) {
		titleName->setMinimumWidth(advance);
	} else if (avail > maxElidedWidth) {
		avail = maxElidedWidth;
		titleName->setMinimumWidth(maxElidedWidth);
	}
	QString shown = titleName->fontMetrics().elidedText(channelTitle, Qt::ElideRight, avail);
	titleName->setText(shown);
	// The full title is offered as a tooltip only when it was cut; otherwise an earlier tooltip is
	// cleared.
	titleName->setToolTip(shown == channelTitle ? QString() : PlainToolTip(channelTitle));
}

void TitleBar::SetLive(bool value)
{
	live = value;
	// A link that is down matters only while live. The flag is remembered, though, so going live
	// with the link already down shows the reconnecting text at once.
	const bool interrupted = live && linkDown;
	liveLabel->setProperty("live", interrupted ? "interrupted" : live ? "true" : "false");
	liveLabel->setText(QTStr(interrupted ? "LiveReconnecting" : live ? "LiveBegin" : "LiveStop"));
	// Qt does not apply style sheet rules again when a property changes, so the label has to be
	// polished anew.
	RepolishWidget(liveLabel);
	// The output mode cannot be chosen while live.
	selectModeBtn->setEnabled(!live);
}

void TitleBar::SetLinkDown(bool down)
{
	if (down == linkDown)
		return;
	linkDown = down;
	// The live state is unchanged; this only works out the label again.
	SetLive(live);
}

void TitleBar::OnLiveBegin()
{
	SetLive(true);
	config_t *profile = LiveCoreEngine::GetEngine()->Config();
	// Read once as the live begins, so a later change of the setting does not affect the label
	// during this live.
	if (profile && config_get_bool(profile, "BasicWindow", "RecordWhenStreaming"))
		recordLabel->show();
}

void TitleBar::OnLiveStop()
{
	SetLive(false);
	recordLabel->hide();
}

QWidget *TitleBar::ShareButton() const
{
	return shareWatchBtn;
}

void TitleBar::UpdateForMode(int value)
{
	liveLabel->setVisible(value != OutputModeRecord);
}

void TitleBar::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	// The title is empty until InitConnections has run, and then there is nothing to fit.
	if (!channelTitle.isEmpty())
		ElideChannelTitle();
}

void TitleBar::mousePressEvent(QMouseEvent *event)
{
	if (owner) {
		pressed = true;
		// Measured from the frame's corner because move() positions the frame. A press at (500,
		// 310) on a window at (400, 300) gives (100, 10); with the pointer at (520, 330) the
		// window goes to (420, 320).
		pressOffset = event->globalPos() - owner->frameGeometry().topLeft();
	}
	QWidget::mousePressEvent(event);
}

void TitleBar::mouseMoveEvent(QMouseEvent *event)
{
	// A maximized window is not dragged, and a move with no button held is ignored even if the
	// release never arrived.
	if (owner && pressed && event->buttons() != Qt::NoButton && !owner->isMaximized()) {
		// A window manager takes the drag over (and keeps the release to itself).
		if (TryStartSystemMove(owner))
			pressed = false;
		else
			owner->move(event->globalPos() - pressOffset);
	}
	QWidget::mouseMoveEvent(event);
}

void TitleBar::mouseReleaseEvent(QMouseEvent *event)
{
	pressed = false;
	QWidget::mouseReleaseEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
	// Toggling the button emits MaximizeToggled and updates its tooltip, just as a click does; the
	// window itself is left to whoever receives the signal.
	maximizeBtn->toggle();
	QWidget::mouseDoubleClickEvent(event);
}

// Lets the style sheet paint the bar's own background.
void TitleBar::paintEvent(QPaintEvent *)
{
	PaintStyleSheetBackground(this);
}
