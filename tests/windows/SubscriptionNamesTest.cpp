#include "BasicPreview.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "LogCapture.h"
#include "MainWindowFixture.h"
#include "ProcessServices.h"
#include "RoomManager.h"
#include "RudorEruzaMainWindow.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "ZovodaRidudMainWindow.h"

#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <functional>
#include <set>
#include <string>

// Every window of each live scene, with the panels it builds as the user opens them, hears
// its events by name through the hub: each subscription must name a slot its receiver has,
// with the event's signature, and no call by name may miss its target while the windows
// work.

namespace
{

// Qt's warnings of a call by name that found no method (invokeMethod, a connect by name).
QMutex warningsMutex;
QStringList missedCalls;
QtMessageHandler previousHandler = nullptr;

void CatchMissedCalls(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
	if (text.contains("No such method") || text.contains("No such slot") ||
	    text.contains("No such signal")) {
		QMutexLocker locker(&warningsMutex);
		missedCalls << text;
	}
	if (previousHandler)
		previousHandler(type, context, text);
}

struct Scene {
	int liveScene;
	const char *channel;
	const char *password;
	std::function<BasicLiveHelper *()> make;
};

class SubscriptionNamesTest : public MainWindowFixture
{
protected:
	void SetUp() override
	{
		MainWindowFixture::SetUp();
		missedCalls.clear();
		previousHandler = qInstallMessageHandler(CatchMissedCalls);
	}
	void TearDown() override
	{
		qInstallMessageHandler(previousHandler);
		MainWindowFixture::TearDown();
	}

	// Signs in to the scene's demo channel with fresh services, as the program starts.
	void SignInTo(const Scene &scene)
	{
		ProcessServices::Stop();
		ProcessServices::Start();
		recorder = std::make_unique<EventRecorder>();
		recorder->SubscribeAll(EngineEventObserve::Instance());
		std::string message;
		ASSERT_EQ(RoomManager::GetInstance()->SyncLogin(scene.channel, scene.password, "",
								 message),
			  0)
		    << message;
		ASSERT_EQ(RoomClient::LiveScene(), scene.liveScene);
	}

	// What the user opens in the window: sources of three kinds, each selected (each
	// selection builds its property panel), the tile grid and back to the strip, and each
	// output mode (each builds its audio controls).
	void OpenPanels()
	{
		window->Sources()->AddImage(WriteLogo());
		window->Sources()->AddNamedSource(EngineSourceIds::Text);
		window->Sources()->AddLocalMedia(files.filePath("clip.mp4"));
		ProcessEventsUntil([&] { return window->SourceControl()->SourceCount() >= 3; },
				   5000);
		for (const QString &name : ItemNames())
			window->OnSelectSceneItem(Item(name.toUtf8().constData()), true);
		window->OnAdjustVideoView(2);
		window->OnAdjustVideoView(0);
		for (int mode : {OutputModeRTC, OutputModeRecord, OutputModeCDN})
			window->OnOutputModeChanged(mode);
		QCoreApplication::processEvents();
	}

	QString WriteLogo()
	{
		QImage image(32, 32, QImage::Format_RGB32);
		image.fill(Qt::darkCyan);
		const QString path = files.filePath("logo.png");
		image.save(path);
		return path;
	}

	// Each (receiver's class, event) the hub holds whose receiver lacks the event's slot.
	static QStringList MissingSlots(std::set<std::string> &receivers)
	{
		QStringList missing;
		for (const auto &entry : EngineEventObserve::Instance()->Subscriptions()) {
			const char *className = entry.second->metaObject()->className();
			receivers.insert(className);
			if (!EngineEventObserve::CanReceive(entry.second, entry.first))
				missing << QString("%1 %2").arg(className,
							 QString::fromStdString(entry.first));
		}
		return missing;
	}

	QTemporaryDir files;
};

TEST_F(SubscriptionNamesTest, EverySubscriptionOfEveryWindowNamesASlotOfItsReceiver)
{
	const Scene scenes[] = {
	    {LiveSceneAlone, "100001", "alone-t", [] { return new BasicLiveHelper(); }},
	    {LiveSceneTopClass, "100002", "top-t", [] { return new ZovodaRidudMainWindow(); }},
	    {LiveScenePpt, "100003", "ppt-t", [] { return new RudorEruzaMainWindow(); }},
	};
	for (const Scene &scene : scenes) {
		SCOPED_TRACE(scene.channel);
		SignInTo(scene);
		LogCapture log;
		OpenWindow(true, scene.make());
		ASSERT_TRUE(window);
		OpenPanels();
		// The cloud class's added media asks the window for its centre view: the queued
		// calls run.
		for (int pass = 0; pass < 3; ++pass)
			QCoreApplication::sendPostedEvents();

		std::set<std::string> receivers;
		const QStringList missing = MissingSlots(receivers);
		EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
		// The walk saw the window and its parts, and the panels they built.
		for (const char *part :
		     {"MainWindowFrame", "MainWindowReactions", "OutputStatisWidget",
		      "SourceControlWidget", "BasicPreview", "UsersListModel", "UsersTabWidget",
		      "HViewContainWidget", "OutputVolumeControl"})
			EXPECT_EQ(receivers.count(part), 1u) << part;
		EXPECT_EQ(receivers.count(window->metaObject()->className()), 1u);
		QStringList unheard;
		for (const std::string &line : log.Lines())
			if (line.find("[hub]:") != std::string::npos)
				unheard << QString::fromStdString(line);
		EXPECT_TRUE(unheard.isEmpty()) << unheard.join('\n').toStdString();
		{
			QMutexLocker locker(&warningsMutex);
			EXPECT_TRUE(missedCalls.isEmpty()) << missedCalls.join('\n').toStdString();
		}
		CloseWindow();
	}
}

} // namespace
