/*
 * Ties a display host, an overlay stack and the local user's room events into one view. Paint and
 * resize events drive the host, which makes its display once the native window is exposed; every
 * creation attempt raises the overlays again and is passed on as a signal. While a media player is
 * shown it has the overlay stack to itself, and the slots hand room state to the base class and
 * the overlay widgets.
 */
#include "LocalVideoView.h"

#include "EmptyPlaceholder.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "ViewControlWidget.h"
#include "ViewInfoWidget.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QStackedWidget>

namespace
{

// These are the names of this class's public slots, letter for letter; keep the two in step.
const char *const localEvents[] = {
    "OnLocalMuteVideo",  "OnLocalMuteAudio", "OnLocalMasterAccess",
    "OnLocalDrawAccess", "OnPlaybackMuted",  "OnLocalRtcRole",
};

LocalVideoView::MediaPlayerFactory mediaPlayerFactory = nullptr;

} // namespace

void LocalVideoView::SetMediaPlayerFactory(MediaPlayerFactory factory)
{
	mediaPlayerFactory = factory;
}

LocalVideoView::LocalVideoView(SharedUserPtr user, QWidget *parent, Qt::WindowFlags flags)
    : VideoViewBase(std::move(user), parent, flags), host(this)
{
	connect(&host, &NativeDisplayHost::DisplayCreated, this, [this]() {
		// libobs's window inside the view's comes above the overlays when it is made.
		RaiseOverlayStack();
		emit DisplayCreated(this);
	});
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *name : localEvents)
			hub->Subscribe(name, this);
	}
}

LocalVideoView::~LocalVideoView()
{
	// Both members are guarded pointers, so a player or placeholder that was already deleted
	// elsewhere reads as null here and its delete does nothing.
	if (QStackedWidget *stack = GetOverlayStack(); stack && mediaPlayer)
		stack->removeWidget(mediaPlayer);
	delete mediaPlayer;
	delete placeholder;
	host.DestroyDisplay();
}

void LocalVideoView::paintEvent(QPaintEvent *event)
{
	// Tried on every paint: it returns at once before the window is exposed or when a display
	// exists, and tries again after a refusal.
	host.CreateDisplay();
	QWidget::paintEvent(event);
}

void LocalVideoView::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	// Creation comes first, so that a display made by this very event also goes through the
	// resize.
	host.CreateDisplay();
	host.ResizeDisplay();
	emit DisplayResized();
}

void LocalVideoView::ShowEmptyPlaceholder(const QString &iconPath, const QString &text)
{
	if (placeholder)
		return;
	placeholder = new EmptyPlaceholder(iconPath, text, this);
	// libobs draws over the whole of the view's window; a native window of its own keeps
	// the placeholder out of that drawing.
	placeholder->setAttribute(Qt::WA_DontCreateNativeAncestors);
	// Comes after the attribute above, so that a native window here does not make the parents
	// native too.
	placeholder->setAttribute(Qt::WA_NativeWindow);
	viewLayout->addWidget(placeholder);
	placeholder->show();
	RaiseOverlayStack();
}

void LocalVideoView::HideEmptyPlaceholder()
{
	// Deleting clears the guarded pointer, which lets ShowEmptyPlaceholder build a new one.
	delete placeholder;
}

void LocalVideoView::ShowMediaPlayer(OBSSceneItem item)
{
	QStackedWidget *stack = GetOverlayStack();
	if (!stack)
		return;
	if (!mediaPlayer && mediaPlayerFactory) {
		mediaPlayer = mediaPlayerFactory(item, stack);
		stack->insertWidget(0, mediaPlayer);
		static_cast<QStackedLayout *>(stack->layout())
		    ->setStackingMode(QStackedLayout::StackOne);
	}
	stack->setCurrentIndex(0);
}

void LocalVideoView::HideMediaPlayer(OBSSceneItem)
{
	QStackedWidget *stack = GetOverlayStack();
	if (!stack)
		return;
	if (mediaPlayer) {
		stack->removeWidget(mediaPlayer);
		// The player's own close button removes the item, so this may run inside one of
		// its slots.
		mediaPlayer->hide();
		mediaPlayer->deleteLater();
		// The deletion is deferred, so the pointer must be cleared by hand: a ShowMediaPlayer
		// before then would otherwise keep the dying player.
		mediaPlayer = nullptr;
		static_cast<QStackedLayout *>(stack->layout())
		    ->setStackingMode(QStackedLayout::StackAll);
	}
	// The player has already left the stack, so the count covers the overlays alone: with three of
	// them, index 2 becomes current and lies on top.
	stack->setCurrentIndex(stack->count() - 1);
}

bool LocalVideoView::IsLocalVideoMuted()
{
	SharedUserPtr local = RoomClient::LocalUser();
	return local && local->IsVideoMute();
}

void LocalVideoView::OnPlaybackMuted(bool muted)
{
	if (ViewControlWidget *control = GetControlWidget())
		control->UpdateMutePlayback(muted);
}

void LocalVideoView::OnLocalMuteVideo(bool muted)
{
	SetVideoMuted(muted);
}

void LocalVideoView::OnLocalMuteAudio(bool muted)
{
	SetAudioMuted(muted);
}

void LocalVideoView::OnLocalMasterAccess(int level)
{
	SetAccessLevel(level);
}

void LocalVideoView::OnLocalDrawAccess(int level)
{
	SetAccessLevel(level);
}

void LocalVideoView::OnLocalRtcRole(int role)
{
	ViewInfoWidget *info = GetInfoWidget();
	// Guests alone carry the waiting text: the broadcaster role clears it, any other role sets it.
	if (!info || !GetUser() || GetUser()->GetUserRole() != RoleGuest)
		return;
	info->SetConnectText(role == ClientBroadcaster ? QString() : QTStr("WaitConnect"));
}
