#pragma once

#include <QWidget>

#include <enginekit/LiveEngineUser.h>

class QGridLayout;
class QPushButton;

// The control overlay of a video view: the local user's own mute buttons, or the buttons
// through which the room's master mutes a participant, grants or revokes master and
// drawing access and ends the participant's connection. A click sends the request to the
// room client (or, for the local camera, to the main window) and changes nothing here: the
// buttons follow the room events that come back through the view. The style sheet styles
// the buttons by object name and their "mute" property. GUI thread.
class ViewControlWidget : public QWidget
{
	Q_OBJECT

public:
	explicit ViewControlWidget(QWidget *parent = nullptr);
	~ViewControlWidget() override;

	// Exactly one of the three, once, after construction.
	// Mute audio, mute video, mute playback: the local user's own view.
	void CreateSelfButtons(SharedUserPtr user);
	// Send master, send draw, mute audio, mute video, close connection: a master's view of
	// a user of role 2 or 3.
	void CreateAccessButtons(SharedUserPtr user);
	// Mute audio, mute video, close connection: a master's view of any other user.
	void CreateMuteButtons(SharedUserPtr user);

	void UpdateMuteAudio(bool muted);
	void UpdateMuteVideo(bool muted);
	// Nothing without a mute-playback button.
	void UpdateMutePlayback(bool muted);

	int GetAccessLevel() const { return accessLevel; }
	QPushButton *GetSendDrawButton() const { return sendDrawBtn; }
	QPushButton *GetMutePlaybackButton() const { return mutePlaybackBtn; }
	QGridLayout *GetButtonGrid() const { return buttonGrid; }

public slots:
	void OnSendMasterClicked();
	void OnSendDrawClicked();
	void OnMuteAudioClicked();
	void OnMuteVideoClicked();
	void OnMutePlaybackClicked();
	void OnCloseConnectClicked();

protected:
	void resizeEvent(QResizeEvent *event) override;

private:
	// The view writes the stored access level directly.
	friend class VideoViewBase;

	QPushButton *AddButton(const char *name, int row, int column,
			       void (ViewControlWidget::*slot)());
	// The mute buttons take the user's state, then the access level is taken.
	void FinishButtons();
	// The user's access level, stored; the send-draw button is disabled at level 3.
	void TakeAccessLevel();

	QPushButton *sendMasterBtn = nullptr;
	QPushButton *sendDrawBtn = nullptr;
	QPushButton *muteAudioBtn = nullptr;
	QPushButton *muteVideoBtn = nullptr;
	QPushButton *mutePlaybackBtn = nullptr;
	QPushButton *closeConnectBtn = nullptr;
	int accessLevel = 0;
	QGridLayout *buttonGrid;
	SharedUserPtr user;
};
