#include "VideoViewBase.h"
#include "ThreadCalls.h"

#include "OverlayMask.h"
#include "RemoteViewBinding.h"
#include "RoomClient.h"
#include "ViewControlWidget.h"
#include "ViewInfoWidget.h"
#include "WidgetHelpers.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStackedWidget>

VideoViewBase::VideoViewBase(SharedUserPtr user_, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), user(std::move(user_))
{
	viewLayout = new QHBoxLayout(this);
	viewLayout->setContentsMargins(0, 0, 0, 0);
	FollowTopWindow();
	installEventFilter(this);
	setAttribute(Qt::WA_MouseTracking);
	videoMuted = user && user->IsVideoMute();
	if (IsRemote()) {
		// The engine draws into a native window of the view's own; its ancestors stay
		// without one.
		setAttribute(Qt::WA_DontCreateNativeAncestors);
		setAttribute(Qt::WA_NativeWindow);
		binding = std::make_unique<RemoteViewBinding>(this, user->GetRtcUid());
	}
}

VideoViewBase::~VideoViewBase()
{
	// The engine stops drawing before the native window goes.
	binding.reset();
	DestroyFloatWidgets();
	user.reset();
	if (topWindow && topWindow != this)
		topWindow->removeEventFilter(this);
}

bool VideoViewBase::IsRemote() const
{
	return user && !user->IsSelf();
}

ViewInfoWidget *VideoViewBase::GetInfoWidget() const
{
	return infoWidget;
}

ViewControlWidget *VideoViewBase::GetControlWidget() const
{
	return controlWidget;
}

int VideoViewBase::GetStreamType() const
{
	return binding ? binding->GetStreamType() : 1;
}

void VideoViewBase::FollowTopWindow()
{
	QWidget *current = window();
	if (current == topWindow)
		return;
	if (topWindow && topWindow != this)
		topWindow->removeEventFilter(this);
	topWindow = current;
	if (topWindow != this)
		topWindow->installEventFilter(this);
}

void VideoViewBase::CreateFloatWidgets()
{
	if (overlayStack)
		return;
	overlayStack = new QStackedWidget(this);
	overlayStack->setObjectName("videoOverlay");
	// Over another user's picture, which the engine draws into the view's native window,
	// the stack is a native child window of the view: X keeps a child above what is drawn
	// into its parent, the view's layout sizes it, and X shows, hides and moves it with the
	// view. The local view (one a window, with its placeholder and media player in its
	// layout and stack) keeps the stack as a tool window over it.
	childOverlay = IsRemote();
	if (childOverlay) {
		overlayStack->setAttribute(Qt::WA_DontCreateNativeAncestors);
		overlayStack->setAttribute(Qt::WA_NativeWindow);
	} else {
		overlayStack->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
		overlayStack->setAttribute(Qt::WA_TranslucentBackground);
	}
	overlayStack->setAttribute(Qt::WA_NoSystemBackground);
	overlayStack->setAttribute(Qt::WA_StaticContents, false);
	overlayStack->setFocusPolicy(Qt::NoFocus);
	overlayStack->setAttribute(Qt::WA_ShowWithoutActivating);
	overlayMask = new OverlayMask(overlayStack);
	viewLayout->addWidget(overlayStack);

	const bool isSelf = user && user->IsSelf();
	infoWidget = new ViewInfoWidget(isSelf, this);
	infoWidget->SetUser(user);
	overlayStack->addWidget(infoWidget);

	if (isSelf) {
		controlWidget = new ViewControlWidget(this);
		controlWidget->CreateSelfButtons(user);
	} else if (SharedUserPtr local = RoomClient::LocalUser();
		   user && local && local->GetUserRole() == RoleMaster) {
		controlWidget = new ViewControlWidget(this);
		const int role = user->GetUserRole();
		if (role == RoleGuest || role == RoleSpeaker)
			controlWidget->CreateAccessButtons(user);
		else
			controlWidget->CreateMuteButtons(user);
	}
	if (controlWidget)
		overlayStack->addWidget(controlWidget);

	auto *stackLayout = static_cast<QStackedLayout *>(overlayStack->layout());
	stackLayout->setStackingMode(QStackedLayout::StackAll);
	// The stack takes the view's size (OnUpdateControl), whatever its pages asked before.
	stackLayout->setSizeConstraint(QLayout::SetNoConstraint);
	overlayStack->setCurrentIndex(1);
	ScheduleUpdateControl();
}

void VideoViewBase::DestroyFloatWidgets()
{
	if (infoWidget) {
		if (overlayStack)
			overlayStack->removeWidget(infoWidget);
		delete infoWidget;
	}
	if (controlWidget) {
		if (overlayStack)
			overlayStack->removeWidget(controlWidget);
		delete controlWidget;
	}
	RemoveLayoutWidgets(viewLayout);
	overlayMask = nullptr;
}

void VideoViewBase::ScheduleUpdateControl()
{
	if (updatePending)
		return;
	updatePending = true;
	CallLater(this, [this] { OnUpdateControl(); });
}

void VideoViewBase::OnUpdateControl()
{
	updatePending = false;
	if (controlWidget)
		controlWidget->setFixedSize(size());
	if (!overlayStack)
		return;
	// The nickname is fitted again when the overlay's size changes.
	if (user && infoWidget && infoWidget->size() != size()) {
		infoWidget->setFixedSize(size());
		infoWidget->SetNickName(QString::fromStdString(user->UserNickName()));
	}
	// A child stack lies in the view's layout, where it already is.
	if (childOverlay)
		return;
	const QRect place(mapToGlobal(QPoint(0, 0)), size());
	// One change of the window's geometry, and none when it is in place: each costs the
	// X server's answers (the geometry, the size hints, the frame), and a grid lays out
	// hundreds of tiles at once.
	if (overlayStack->geometry() != place)
		overlayStack->setGeometry(place);
	// With no window manager the window shown last lies on top: the stack goes above
	// the window it was shown with.
	if (raisePending && overlayStack->isVisible())
		overlayStack->raise();
	raisePending = false;
}

void VideoViewBase::ShowOverlayStack()
{
	if (!overlayStack || childOverlay)
		return;
	overlayMask->Apply();
	overlayStack->show();
	raisePending = true;
	ScheduleUpdateControl();
}

bool VideoViewBase::eventFilter(QObject *watched, QEvent *event)
{
	if (watched != topWindow && watched != this)
		return false;
	switch (event->type()) {
	case QEvent::Move:
		// A child stack moves with the view.
		if (!childOverlay)
			ScheduleUpdateControl();
		break;
	case QEvent::Resize:
		ScheduleUpdateControl();
		if (watched == this && binding)
			binding->FollowSize(static_cast<QResizeEvent *>(event)->size());
		break;
	case QEvent::Show:
		if (topWindow->isMinimized() || !topWindow->isVisible() || !isVisible())
			break;
		ShowOverlayStack();
		break;
	case QEvent::Hide:
		// A child stack is hidden and shown with the view.
		if (overlayStack && !childOverlay)
			overlayStack->hide();
		break;
	case QEvent::ParentChange:
		// A view that moves into another window (the full-screen class view) follows it.
		if (watched == this) {
			FollowTopWindow();
			ScheduleUpdateControl();
		}
		break;
	default:
		break;
	}
	return false;
}

void VideoViewBase::SetVideoMuted(bool muted)
{
	if (infoWidget && infoWidget->videoMuted != muted) {
		infoWidget->videoMuted = muted;
		ViewInfoWidget *info = infoWidget;
		CallLater(info, [info] { info->OnVideoMuted(); });
	}
	if (controlWidget)
		controlWidget->UpdateMuteVideo(muted);
	videoMuted = muted;
	if (binding)
		binding->SetVideoMuted(muted);
	update();
}

void VideoViewBase::SetAudioMuted(bool muted)
{
	if (infoWidget && infoWidget->audioMuted != muted) {
		infoWidget->audioMuted = muted;
		ViewInfoWidget *info = infoWidget;
		CallLater(info, [info] { info->OnAudioMuted(); });
	}
	if (controlWidget)
		controlWidget->UpdateMuteAudio(muted);
}

void VideoViewBase::SetAccessLevel(int level)
{
	if (infoWidget && infoWidget->accessLevel != level) {
		infoWidget->accessLevel = level;
		infoWidget->UpdateAccessLabel();
	}
	if (controlWidget && controlWidget->accessLevel != level) {
		controlWidget->accessLevel = level;
		if (controlWidget->sendDrawBtn)
			controlWidget->sendDrawBtn->setEnabled(level != 3);
	}
}

void VideoViewBase::SetNickName(const QString &name)
{
	if (infoWidget)
		infoWidget->SetNickName(name);
}

void VideoViewBase::ShowControlIfHovered()
{
	ShowControlIfHovered(QCursor::pos());
}

void VideoViewBase::ShowControlIfHovered(const QPoint &cursor)
{
	if (!topWindow || topWindow->isMinimized() || !topWindow->isVisible() || !isVisible())
		return;
	if (!controlWidget || !overlayStack || overlayStack->count() != 2)
		return;
	controlWidget->setVisible(rect().contains(mapFromGlobal(cursor)));
}
