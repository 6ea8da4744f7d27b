#pragma once

#include "RoomFixture.h"
#include "SimulatedGuest.h"

#include <QJsonObject>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>

class DocumentViewWidget;

// The document player against the local service: the room client signed in to the demo
// room "c100002" as its teacher, a player view on the service's player page, and on demand
// the room started (document store, socket) with a simulated guest as a second client.
class DocumentViewFixture : public RoomSocketFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	// The document store and the room socket, as the class window's start makes them.
	void StartRoom();
	// A second client of the room ("g1"), once the room is started.
	void JoinGuest();
	// The local user may send the document's slice messages: the engine is live and the
	// user has the speaker's right.
	void GoLive();
	// A shown view on the player page; with wait, returns once the page holds the bridge.
	void OpenView(bool wait = true, const QSize &size = QSize(960, 640));
	bool WaitLoaded();
	// Until the log has a line that contains line; the event loop runs meanwhile.
	bool WaitLogged(const std::string &line);

	// What the player page received, in order, and what it shows now.
	QStringList PageReceived() const;
	QJsonObject PageState() const;
	bool WaitPageState(const std::function<bool(const QJsonObject &)> &condition);
	// Until the page received a text that contains every one of parts.
	bool WaitPageReceived(const QStringList &parts);
	// A command every player page runs (see routes/player.py).
	void PageCommand(const QJsonObject &command) const;
	// The demo document's open announcement, as the page worker posts it.
	void OpenDemoDocument();
	// The room started and live with the guest in it, the view on its page and the demo
	// document open in it.
	void OpenDemoInALiveClass();
	int DemoAutoId() const;

	std::unique_ptr<DocumentViewWidget> view;
	std::unique_ptr<SimulatedGuest> guest;
	static constexpr const char *kDemoFileId = "demo-topclass-lesson";
};
