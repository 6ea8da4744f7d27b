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
#include <QWindow>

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
		binding = std::make_unique<RemoteViewBinding>(this, user->GetRtcUid(), videoMuted);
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
	// The stack is a native child window of the view, over the picture that the engine
	// draws into the view's own window (another user's view) or libobs into a window of
	// its own inside it (the local view): X keeps a child above what is drawn into its
	// parent and shows, hides and moves it with the view, and the stack paints into the
	// window's backing store. A top-level window over the view would cost waits on the X
	// server each time it is shown or placed (a grid shows hundreds of tiles at once) and,
	// translucent, a backing store of its own, made and cleared anew at every new size.
	overlayStack->setAttribute(Qt::WA_DontCreateNativeAncestors);
	overlayStack->setAttribute(Qt::WA_NativeWindow);
	overlayMask = new OverlayMask(overlayStack);
	// Another user's view holds nothing else; the local view's layout also holds its
	// placeholder, so its stack is placed over the whole view by hand.
	stackInLayout = IsRemote();
	if (stackInLayout)
		viewLayout->addWidget(overlayStack);
	overlayStack->show();

	const bool isSelf = user && user->IsSelf();
	// The pages are made in the stack, so that they stay plain widgets of its window.
	infoWidget = new ViewInfoWidget(isSelf, overlayStack);
	infoWidget->SetUser(user);
	overlayStack->addWidget(infoWidget);

	if (isSelf) {
		controlWidget = new ViewControlWidget(overlayStack);
		controlWidget->CreateSelfButtons(user);
	} else if (SharedUserPtr local = RoomClient::LocalUser();
		   user && local && local->GetUserRole() == RoleMaster) {
		controlWidget = new ViewControlWidget(overlayStack);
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
	if (!stackInLayout && overlayStack->geometry() != rect())
		overlayStack->setGeometry(rect());
}

void VideoViewBase::RaiseOverlayStack()
{
	if (!overlayStack)
		return;
	// QWidget::raise leaves the X stacking alone for the last of Qt's children, and a
	// window libobs made is none of them: the stack's own window goes up.
	overlayStack->raise();
	if (QWindow *handle = overlayStack->windowHandle())
		handle->raise();
}

bool VideoViewBase::eventFilter(QObject *watched, QEvent *event)
{
	if (watched != topWindow && watched != this)
		return false;
	switch (event->type()) {
	case QEvent::Resize:
		ScheduleUpdateControl();
		if (watched == this && binding)
			binding->FollowSize(static_cast<QResizeEvent *>(event)->size());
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
