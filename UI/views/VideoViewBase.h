#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <enginekit/LiveEngineUser.h>

#include <memory>

class QHBoxLayout;
class OverlayMask;
class RemoteViewBinding;
class ViewControlWidget;
class ViewInfoWidget;

// A video view: one widget showing one room user's picture. The view's own native window
// shows only the picture (drawn by libobs for the local view, by the engine for another
// user's view); the overlays (info, and control when the local user may act on the user)
// are pages of the overlay stack, a native child window of the view above the picture,
// which X shows, hides and moves with the view. On X11 without a compositor the stack is cut
// to its visible children (OverlayMask), so it covers no more of the picture than its
// labels and buttons.
//
// The view of another user binds its native window to the user's remote stream in the
// engine, detaches it while the user's video is muted and asks for the high or low stream
// by its size (RemoteViewBinding). The tile containers and the local view pass the room's
// events to the overlays through the tile operations. GUI thread.
class VideoViewBase : public QWidget
{
	Q_OBJECT

public:
	VideoViewBase(SharedUserPtr user, QWidget *parent = nullptr,
		      Qt::WindowFlags flags = Qt::WindowFlags());
	~VideoViewBase() override;

	// Builds the overlay stack with the info overlay and, by the roles, the control
	// overlay. Once per view.
	void CreateFloatWidgets();
	// Deletes the overlays, and every widget of the view's own layout (the stack, a shown
	// placeholder).
	void DestroyFloatWidgets();

	// Tile operations.
	void SetVideoMuted(bool muted);
	void SetAudioMuted(bool muted);
	void SetAccessLevel(int level);
	void SetNickName(const QString &name);
	// Shows the control overlay while the pointer is over the view, hides it otherwise;
	// the second form with the pointer's place on the screen read once for many views
	// (each reading is a round trip to the X server).
	void ShowControlIfHovered();
	void ShowControlIfHovered(const QPoint &cursor);

	const SharedUserPtr &GetUser() const { return user; }
	ViewInfoWidget *GetInfoWidget() const;
	ViewControlWidget *GetControlWidget() const;
	QStackedWidget *GetOverlayStack() const { return overlayStack; }
	bool IsVideoMuted() const { return videoMuted; }
	// The stream type last asked for: 0 high, 1 low (also for the local user's view, which
	// asks for none).
	int GetStreamType() const;

public slots:
	// Sizes the overlays to the view. Invoked queued, at most once per turn of the event
	// loop however many resizes came in.
	void OnUpdateControl();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	// Puts the stack above the view's other native children, which X stacks in the order
	// they were made.
	void RaiseOverlayStack();

	QHBoxLayout *viewLayout;

private:
	bool IsRemote() const;
	void ScheduleUpdateControl();
	// The window the view lies in, watched for moves, resizes, shows and hides.
	void FollowTopWindow();

	QPointer<QWidget> topWindow;
	QPointer<QStackedWidget> overlayStack;
	QPointer<ViewInfoWidget> infoWidget;
	QPointer<ViewControlWidget> controlWidget;
	SharedUserPtr user;
	bool videoMuted = false;
	std::unique_ptr<RemoteViewBinding> binding;
	OverlayMask *overlayMask = nullptr;
	bool updatePending = false;
	// The stack is sized by the view's layout, not placed by hand.
	bool stackInLayout = false;
};
