#pragma once

#include "EngineMetaTypes.h"
#include "NativeDisplayHost.h"
#include "VideoViewBase.h"

// The local user's video view: a libobs display drawn into the view's own native window,
// which the main window fills with the program picture (it attaches its draw callback when
// DisplayCreated is emitted), the local user's overlays, and an empty-scene placeholder.
//
// The editable preview derives from it: a subclass keeps the display, the signals, the
// slots and the event filter; it adds its own mouse, wheel and key handling (mouse
// tracking is on), and a subclass that overrides paintEvent or resizeEvent calls these.
// GUI thread; libobs calls the owners' draw callbacks on its graphics thread.
class LocalVideoView : public VideoViewBase
{
	Q_OBJECT

public:
	LocalVideoView(SharedUserPtr user, QWidget *parent = nullptr,
		       Qt::WindowFlags flags = Qt::WindowFlags());
	// Owners remove their draw callbacks from the display before they delete the view.
	~LocalVideoView() override;

	// Null until the first exposure, and when libobs refused the display.
	obs_display_t *GetDisplay() const { return host.GetDisplay(); }
	QPaintEngine *paintEngine() const override { return nullptr; }

	// A centred icon (96 x 96, less in a small view) with the text under it over the
	// picture, the text whole however small the view (EmptyPlaceholder); nothing while one
	// is shown.
	void ShowEmptyPlaceholder(const QString &iconPath, const QString &text);
	void HideEmptyPlaceholder();
	QWidget *GetPlaceholder() const { return placeholder; }

	// Whether the room client's local user has its video muted.
	static bool IsLocalVideoMuted();

	// Makes the media player bar of a media item (the preview's MediaPlayerWidget::Create);
	// the program sets it once before it builds a class-mode window. Without one the view
	// shows no player.
	using MediaPlayerFactory = QWidget *(*)(OBSSceneItem item, QWidget *parent);
	static void SetMediaPlayerFactory(MediaPlayerFactory factory);

	// The player bar of the media item, alone on the overlay stack; an existing player
	// stays, whatever its item. Both need the overlay stack (CreateFloatWidgets).
	void ShowMediaPlayer(OBSSceneItem item);
	// Takes the player away (whatever its item) and shows the other overlays again.
	void HideMediaPlayer(OBSSceneItem item);
	QWidget *GetMediaPlayer() const { return mediaPlayer; }

signals:
	// After every creation attempt; GetDisplay() may still be null.
	void DisplayCreated(LocalVideoView *window);
	void DisplayResized();

public slots:
	void OnPlaybackMuted(bool muted);
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);
	void OnLocalRtcRole(int role);

protected:
	void paintEvent(QPaintEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	// A member, so the display goes before the view's native window.
	NativeDisplayHost host;
	QPointer<QWidget> placeholder;
	QPointer<QWidget> mediaPlayer;
};
