/*
 * Builds the document player's test scene in stages: a started room, a simulated guest, a live
 * class and a shown view on the player page. The stages depend on each other, and
 * OpenDemoInALiveClass runs them in a working order. What the page received and shows is read back
 * from the service's records, not from the view, so the checks cover the whole way to the page.
 * The waits poll a condition until it holds or time runs out.
 */
#include "DocumentViewFixture.h"

#include "DocumentFile.h"
#include "DocumentViewWidget.h"
#include "EngineEventObserve.h"
#include "RoomHelpers.h"
#include "WebTestSupport.h"
#include "WebViewWidget.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <enginekit/testing/EngineProbe.h>

void DocumentViewFixture::SetUp()
{
	RoomSocketFixture::SetUp();
	// A fatal assertion leaves only the base SetUp, so its failure has to be asked for here before
	// the service is used.
	if (HasFatalFailure())
		return;
	service.Admin("POST", "/admin/documents/settings", QJsonObject{{"convert_delay_ms", 0}});
}

void DocumentViewFixture::TearDown()
{
	// View and guest go first, while the room and service they use still exist.
	view.reset();
	guest.reset();
	// GoLive sets this through a static call, not on an object of the fixture, so it has to be
	// replaced here or it could reach the next test.
	EngineProbe::ForceActive(-1);
	RoomSocketFixture::TearDown();
}

void DocumentViewFixture::StartRoom()
{
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	room->InitRoom(nullptr, nullptr);
	ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > 0; }, 10000));
	ASSERT_TRUE(WaitLoggedIn());
}

void DocumentViewFixture::JoinGuest()
{
	guest = std::make_unique<SimulatedGuest>("g1", "rg1", "Gus");
	ASSERT_TRUE(guest->Join(service.ApiHost(), "127.0.0.1:" + std::to_string(service.Port("room")),
				service.CaPath()));
	// Join covers the guest's side only. The room learns of the guest through its own connection,
	// so that is awaited separately.
	ASSERT_TRUE(WaitFor([this] { return bool(room->FindUser("g1")); }, 10000));
}

void DocumentViewFixture::GoLive()
{
	EngineProbe::ForceActive(1);
	room->GetLocalUser()->SetMasterAccess(true);
}

void DocumentViewFixture::OpenView(bool wait, const QSize &size)
{
	view = std::make_unique<DocumentViewWidget>();
	view->resize(size);
	view->show();
	QApplication::setActiveWindow(view.get());
	ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
	// Without the wait a test can look at the view while its page is still loading.
	if (wait) {
		ASSERT_TRUE(WaitLoaded());
	}
}

bool DocumentViewFixture::WaitLoaded()
{
	// The first page of a process starts the web engine's renderer, which takes long on a
	// busy machine with software GL.
	return WaitFor([this] { return view->IsWebPageShown(); }, 60000) &&
	       WaitLogged("[webview]:page player bridge ready");
}

bool DocumentViewFixture::WaitLogged(const std::string &line)
{
	return WaitFor([&] { return log->Contains(line); }, 10000);
}

QStringList DocumentViewFixture::PageReceived() const
{
	// The view tells the page when the pointer enters or leaves it. The pointer is the shared
	// display's, moved by whatever test runs beside this one, so those messages come at any
	// moment; the web view's own tests check them.
	QStringList texts;
	for (const QString &text : PageTexts(service, "player", "recv")) {
		if (text != QLatin1String(R"({"slideEvent":"mouseenter"})") &&
		    text != QLatin1String(R"({"slideEvent":"mouseleave"})"))
			texts << text;
	}
	return texts;
}

QJsonObject DocumentViewFixture::PageState() const
{
	// Before the first report the object is empty and its fields read as defaults, so a condition
	// such as autoId == 0 alone already holds then.
	const QStringList states = PageTexts(service, "player", "state");
	return states.isEmpty() ? QJsonObject()
				: QJsonDocument::fromJson(states.last().toUtf8()).object();
}

bool DocumentViewFixture::WaitPageState(const std::function<bool(const QJsonObject &)> &condition)
{
	return WaitFor([&] { return condition(PageState()); }, 10000);
}

bool DocumentViewFixture::WaitPageReceived(const QStringList &parts)
{
	return WaitFor(
	    [&] {
		    // All parts must be in one and the same text. The search starts from the first message
		    // each time, so an earlier match also counts.
		    for (const QString &text : PageReceived()) {
			    bool all = true;
			    for (const QString &part : parts)
				    all = all && text.contains(part);
			    if (all)
				    return true;
		    }
		    return false;
	    },
	    10000);
}

void DocumentViewFixture::PageCommand(const QJsonObject &command) const
{
	service.Admin("POST", "/admin/player/commands", command);
}

void DocumentViewFixture::OpenDemoDocument()
{
	room->OpenLocalDocument(kDemoFileId);
	ASSERT_TRUE(WaitFor([&] { return Count("OnLoadDocument") > 0; }, 15000));
}

void DocumentViewFixture::OpenDemoInALiveClass()
{
	// The guest needs the started room, and the view must exist before the document is announced
	// in order to show it. Each fatal failure stops the sequence, since an assertion inside a
	// helper leaves only that helper.
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(JoinGuest());
	GoLive();
	ASSERT_NO_FATAL_FAILURE(OpenView());
	ASSERT_NO_FATAL_FAILURE(OpenDemoDocument());
}

int DocumentViewFixture::DemoAutoId() const
{
	std::shared_ptr<DocumentFile> document = room->FindDocument(kDemoFileId);
	return document ? document->AutoId() : -1;
}
