#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <enginekit/LiveEngineUser.h>

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// The info overlay of a video view: the participant's nickname (elided to fit, with the
// full text as tool tip), the access label, the local user's connect text and the level
// icon, which also shows the audio mute. While the video is muted the nickname moves from
// the bottom bar to the middle, in a large font, under a camera-off sign. A user without a
// nickname goes by the name the People list gives it (ParticipantName). A page of the
// view's overlay stack; the style sheet styles it through the object names and the
// "access" property. GUI thread.
class ViewInfoWidget : public QWidget
{
	Q_OBJECT

public:
	// isSelf: the local user's own view, whose level icon follows the microphone.
	ViewInfoWidget(bool isSelf, QWidget *parent = nullptr);
	~ViewInfoWidget() override;

	void SetUser(SharedUserPtr user);
	// Stores the nickname and fits it into both labels; an empty one clears them, unless the
	// user has an id to be named by.
	void SetNickName(const QString &name);
	void UpdateAccessLabel();
	void SetConnectText(const QString &text);
	void ElideBottomNickName();
	// The level 0..9 of a remote user; nothing on the local user's own view.
	void SetAudioVolume(uint volume);

	const QString &GetNickName() const { return nickName; }
	int GetAccessLevel() const { return accessLevel; }
	bool IsVideoMuted() const { return videoMuted; }
	bool IsAudioMuted() const { return audioMuted; }
	QWidget *GetVolumeWidget() const { return volumeWidget; }

public slots:
	// Apply the stored flag, which the view writes before invoking them (queued).
	void OnVideoMuted();
	void OnAudioMuted();

protected:
	void resizeEvent(QResizeEvent *event) override;

private:
	// The view writes the stored access level and mute flags directly.
	friend class VideoViewBase;

	// Both labels show the stored nickname elided to the overlay's size.
	void FitNickNames();
	void ShowNickNamePlace();
	void PassAudioMuted();

	QString nickName;
	QLabel *bottomNickName;
	QLabel *centreNickName;
	QLabel *cameraOffSign;
	QPointer<QWidget> volumeWidget;
	int accessLevel = 0;
	QLabel *accessLabel;
	QLabel *connectLabel;
	bool videoMuted = false;
	bool audioMuted = false;
	QHBoxLayout *bottomLayout;
	QVBoxLayout *middleLayout;
	QVBoxLayout *mainPageLayout;
	QStackedLayout *pagesLayout;
	SharedUserPtr user;
};
