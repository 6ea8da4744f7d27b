#pragma once

#include "QStringPrinter.h"
#include "RoomFixture.h"
#include "VideoViewHost.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class LocalVideoView;
class QVBoxLayout;

// A window as the main windows build theirs: the tile container goes into the video
// layout, the main view (the local user's view) lies in the host layout, and the window
// counts the containers' "OnVideoViewChange" calls.
class TileWindow : public QWidget, public VideoViewHost
{
	Q_OBJECT

public:
	TileWindow();

	QVBoxLayout *videoLayout;
	QVBoxLayout *hostLayout;
	LocalVideoView *mainView;
	int viewChanges = 0;
	std::vector<bool> localVideoMutes;

public slots:
	void OnVideoViewChange() override { ++viewChanges; }
	// The main window's delayed camera mute, as the self buttons call it.
	void MuteLocalVideo(bool mute) override { localVideoMutes.push_back(mute); }
};

// A room client signed in as the room's host, whose RTC users come as the RTC output
// reports them: through the engine's output callback, on a thread of the output's own.
class TileFixture : public RoomStateFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	// A participant of the room whose RTC uid is its unique id.
	SharedUserPtr AddGuest(const std::string &id, const char *userType, const std::string &nick);
	// The RTC output reports an event: code 2 join (param false) or leave (true), 0 clear,
	// 7 level, 9 audio mute, 10 video mute.
	void RaiseRtc(int code, const std::string &uid = std::string(), long long param = 0,
		      bool boolParam = true);
	// Joins (or leaves) and waits until the room client has the user on the stage.
	bool Join(const std::string &uid);
	bool Leave(const std::string &uid);
	// The engine calls of the remote views made since the last ClearCalls.
	static std::vector<std::string> ViewCalls();
	static std::string Bound(QWidget *view, const std::string &uid);

	std::unique_ptr<TileWindow> window;
};
