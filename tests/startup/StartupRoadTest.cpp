#include "LocalService.h"
#include "RoadRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace
{

const QByteArray currentVersionIni = "[General]\nLanguage=en-US\nVersion=4.3.1\n";

// Runs of the program's start-up road under the test run's X server against the local
// service, each in a process of its own.
class StartupRoadTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
	}

	int SignInRequests() const
	{
		return service.Requests("/live/client/teacher_login.json").size();
	}

	LocalService service;
};

// The scene collections the user's runs saved.
QStringList Collections(const RoadUser &user)
{
	QStringList found;
	const QDir sources(user.ConfigFile("sources"));
	for (const QString &name : sources.entryList({"*.json"}, QDir::Files))
		found << sources.filePath(name);
	return found;
}

// The item of that source name in the collection's scenes, and its scene's items from the
// top; an empty object when there is none.
QJsonObject StoredItem(const RoadUser &user, const QString &sourceName, QStringList *order = nullptr)
{
	for (const QString &path : Collections(user)) {
		QFile file(path);
		if (!file.open(QIODevice::ReadOnly))
			continue;
		const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
		for (const QJsonValue source : root.value("sources").toArray()) {
			const QJsonArray items =
			    source.toObject().value("settings").toObject().value("items").toArray();
			for (const QJsonValue item : items) {
				if (item.toObject().value("name").toString() != sourceName)
					continue;
				if (order) {
					order->clear();
					for (const QJsonValue each : items)
						order->prepend(each.toObject().value("name").toString());
				}
				return item.toObject();
			}
		}
	}
	return QJsonObject();
}

bool HoldsTheEdits(const QJsonObject &item)
{
	const QJsonObject pos = item.value("pos").toObject();
	return !item.isEmpty() && pos.value("x").toDouble() == 123 && pos.value("y").toDouble() == 45 &&
	       item.value("crop_left").toInt() == 7 && !item.value("visible").toBool(true);
}

} // namespace

// A host's edits reach the disk soon after they are made, without a source being added or
// the program closing: killed hard after them, the program loses none of them, and the
// next start reads them back.
TEST_F(StartupRoadTest, EditsOutliveAKillSoonAfterThem)
{
	RoadUser user;
	user.WriteGlobalIni(currentVersionIni);
	QString edited;
	QJsonObject stored;
	QStringList order;
	{
		RoadRun run(user, {"korvolive://100001&alone-t"}, "main=edit");
		edited = run.WaitFor("scenario edited");
		ASSERT_FALSE(edited.isEmpty()) << run.Output().toStdString();
		edited = edited.mid(QString("scenario edited ").size());
		QElapsedTimer clock;
		clock.start();
		// Saved on its own: nothing closes or adds now.
		ASSERT_TRUE(QTest::qWaitFor(
		    [&] { return HoldsTheEdits(StoredItem(user, edited)); }, 10000))
		    << run.Output().toStdString();
		std::printf("the edits were on the disk %lld ms after they were reported\n",
			    static_cast<long long>(clock.elapsed()));
		run.KillHard();
		stored = StoredItem(user, edited, &order);
	}
	EXPECT_TRUE(HoldsTheEdits(stored));
	ASSERT_EQ(order.size(), 2);
	EXPECT_EQ(order.first(), edited) << "the item put on top was not kept there";

	// The next start reads them back, and its own save at the close keeps them.
	RoadRun again(user, {"korvolive://100001&alone-t"}, "main=close");
	EXPECT_FALSE(again.WaitFor("main window").isEmpty()) << again.Output().toStdString();
	EXPECT_EQ(again.Finish(), 0);
	EXPECT_TRUE(HoldsTheEdits(StoredItem(user, edited, &order)));
	EXPECT_EQ(order.first(), edited);
}

// Every form of launch URL, through the whole road: the window it ends in, what the log
// shows of it and the credentials the run uses.
TEST_F(StartupRoadTest, LaunchUrlForms)
{
	struct Case {
		const char *url;
		// The window the road ends in: "main window <class> scene <n>" or the dialog.
		const char *ends;
		const char *logged;
		const char *appId;
		bool asksService;
	} const cases[] = {
	    {"korvolive:/100001&alone-t", "main window BasicLiveHelper scene 0 channel 100001",
	     "[login]:korvolive:/100001&***", "qz7tw2mkp4", true},
	    {"korvolive://100002&top-t/",
	     "main window ZovodaRidudMainWindow scene 1 channel 100002",
	     "[login]:korvolive://100002&***/", "qz7tw2mkp4", true},
	    {"korvolive://pdn?channelId=100003&passwd=ppt-t",
	     "main window RudorEruzaMainWindow scene 2 channel 100003",
	     "[login]:korvolive://pdn?channelId=100003&passwd=***", "4e1fa07d3b", true},
	    {"korvolive:/100001", "sign-in dialog", "[login]:korvolive:/100001", "qz7tw2mkp4",
	     false},
	    {"korvolive://100001", "sign-in dialog", "[login]:korvolive://100001", "qz7tw2mkp4",
	     false},
	    {"korvolive://pdn?channelId=100001", "sign-in dialog",
	     "[login]:korvolive://pdn?channelId=100001", "4e1fa07d3b", false},
	    {"korvolive://100001&wrong-pw", "sign-in dialog", "[login]:korvolive://100001&***",
	     "qz7tw2mkp4", true},
	    // "pdn" inside a password is a password like any other.
	    {"korvolive://100001&apdnb", "main window BasicLiveHelper scene 0 channel 100001",
	     "[login]:korvolive://100001&***", "qz7tw2mkp4", true},
	    // The password's key in capitals is the password all the same.
	    {"korvolive://PDN?channelId=100003&Passwd=ppt-t",
	     "main window RudorEruzaMainWindow scene 2 channel 100003",
	     "[login]:korvolive://PDN?channelId=100003&Passwd=***", "4e1fa07d3b", true},
	};
	service.Admin(
	    "POST", "/admin/signin/channel",
	    QJsonObject{{"number", "100001"}, {"passwords", QJsonObject{{"apdnb", "alone-t"}}}});
	for (const Case &c : cases) {
		SCOPED_TRACE(c.url);
		RoadUser user;
		user.WriteGlobalIni(currentVersionIni);
		const int requestsBefore = SignInRequests();
		RoadRun run(user, {c.url}, "main=close,login=cancel");
		EXPECT_FALSE(run.WaitFor(c.ends).isEmpty()) << run.Output().toStdString();
		EXPECT_EQ(run.Finish(), 0) << run.Output().toStdString();
		EXPECT_TRUE(run.Output().contains(c.logged)) << run.Output().toStdString();
		for (const char *password : {"alone-t", "top-t", "ppt-t", "wrong-pw", "apdnb"})
			EXPECT_FALSE(run.Output().contains(password)) << password;
		if (QString(c.ends).startsWith("main window")) {
			EXPECT_TRUE(run.Saw(QString(c.ends) + " appId " + c.appId));
		}
		EXPECT_EQ(SignInRequests() > requestsBefore, c.asksService);
		// The run's credentials were never saved.
		EXPECT_FALSE(user.GlobalIni().contains("ClientAppId"));
	}
}

// A launch link may come from any web page: one far too long (a password or a channel of
// 120,000 characters) does not bring the program down. It is not used: the log has one
// line of it that shows none of its values, the sign-in dialog says that the link could
// not be used, and signing in there opens the main window.
TEST_F(StartupRoadTest, AnOverlongLaunchLinkLeavesTheSignInToTheDialog)
{
	const QString password(120000, 'S');
	const QString channel(120000, '7');
	const struct {
		QString link;
		const char *logged;
	} cases[] = {
	    {"korvolive://pdn?channelId=100001&passwd=" + password,
	     "[login]:the launch link is not used, a \"korvolive\" link: its password holds "
	     "120000 characters, more than 256"},
	    {"korvolive://pdn?channelId=" + channel + "&passwd=alone-t",
	     "[login]:the launch link is not used, a \"korvolive\" link: its channel holds "
	     "120000 characters, more than 256"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.logged);
		RoadUser user;
		user.WriteGlobalIni(currentVersionIni);
		const int requestsBefore = SignInRequests();
		RoadRun run(user, {c.link}, "login=signin,main=close");
		EXPECT_EQ(run.WaitFor("sign-in message"),
			  "sign-in message The launch link could not be used.")
		    << run.Output().right(4000).toStdString();
		EXPECT_FALSE(
		    run.WaitFor(
			   "main window BasicLiveHelper scene 0 channel 100001 appId qz7tw2mkp4")
			.isEmpty())
		    << run.Output().right(4000).toStdString();
		EXPECT_EQ(run.Finish(), 0) << run.Output().right(4000).toStdString();
		const QString output = run.Output();
		EXPECT_TRUE(output.contains(c.logged)) << output.right(4000).toStdString();
		EXPECT_EQ(output.count("[login]:the launch link is not used"), 1);
		EXPECT_FALSE(output.contains("[login]:korvolive"));
		EXPECT_FALSE(output.contains(QString(32, 'S')));
		EXPECT_FALSE(output.contains(QString(32, '7')));
		// Only the dialog's sign-in reached the service.
		EXPECT_EQ(SignInRequests(), requestsBefore + 1);
	}
}

// libobs's profiler times the program's start-up only: what the engine does after it, frame
// after frame for as long as the program runs, is not kept (its tables would grow all along).
TEST_F(StartupRoadTest, NothingIsProfiledOnceTheMainWindowShows)
{
	RoadUser user;
	user.WriteGlobalIni(currentVersionIni);
	RoadRun run(user, {"korvolive://100001&alone-t"}, "main=profile");
	const QStringList calls =
	    run.WaitFor("profiled calls").split(' ', Qt::SkipEmptyParts);
	ASSERT_EQ(calls.size(), 5) << run.Output().toStdString();
	EXPECT_EQ(calls[2].toULongLong(), calls[4].toULongLong())
	    << "the profiler keeps what the engine does";
	EXPECT_EQ(run.Finish(), 0) << run.Output().toStdString();
}

// A second start while one runs waits for the lock, shows "ProgramIsRuning" and ends
// with 0; after a kill -9 of the first, its lock file is left and the next start takes
// it over.
TEST_F(StartupRoadTest, SingleInstanceAndStaleLock)
{
	RoadUser user;
	user.WriteGlobalIni(currentVersionIni);
	RoadRun first(user, {"korvolive://100001&alone-t"}, "main=hold");
	ASSERT_FALSE(first.WaitFor("main window").isEmpty()) << first.Output().toStdString();

	QElapsedTimer clock;
	clock.start();
	RoadRun second(user, {"korvolive://100001&alone-t"}, "");
	EXPECT_EQ(second.WaitFor("message"), "message KorvoLive is already running.")
	    << second.Output().toStdString();
	EXPECT_GE(clock.elapsed(), 2900);
	EXPECT_EQ(second.Finish(), 0);
	EXPECT_FALSE(second.Saw("main window"));

	first.KillHard();
	ASSERT_TRUE(QFileInfo::exists(user.ConfigFile("RevaVeruvoviz.lock")));
	clock.restart();
	RoadRun third(user, {"korvolive://100001&alone-t"}, "main=close");
	EXPECT_FALSE(third.WaitFor("main window").isEmpty()) << third.Output().toStdString();
	EXPECT_EQ(third.Finish(), 0);
	EXPECT_FALSE(third.Saw("message"));
	// Taken over at once, without the wait a held lock costs.
	EXPECT_LT(clock.elapsed(), 20000);
}

// The first start of a new version shows the agreement: declining ends the start and
// deletes and saves nothing; agreeing empties "sources" (its files only) and saves the
// version, and the next start asks no more.
TEST_F(StartupRoadTest, AgreementOnTheFirstStartOfAVersion)
{
	RoadUser user;
	user.WriteGlobalIni("[General]\nLanguage=en-US\nVersion=4.2.0\n");
	QDir sources(user.ConfigFile("sources"));
	sources.mkpath("kept");
	auto touch = [](const QString &path) {
		QFile file(path);
		return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
	};
	ASSERT_TRUE(touch(sources.filePath("scene.json")));
	ASSERT_TRUE(touch(sources.filePath("kept/inner.json")));

	RoadRun declined(user, {"korvolive://100001&alone-t"}, "agreement=decline");
	EXPECT_EQ(declined.WaitFor("agreement"), "agreement shown")
	    << declined.Output().toStdString();
	EXPECT_EQ(declined.Finish(), 0);
	EXPECT_FALSE(declined.Saw("main window"));
	EXPECT_TRUE(QFileInfo::exists(sources.filePath("scene.json")));
	EXPECT_TRUE(user.GlobalIni().contains("Version=4.2.0")) << user.GlobalIni().toStdString();

	RoadRun agreed(user, {"korvolive://100001&alone-t"}, "agreement=agree,main=close");
	EXPECT_FALSE(agreed.WaitFor("main window").isEmpty()) << agreed.Output().toStdString();
	EXPECT_EQ(agreed.Finish(), 0);
	EXPECT_TRUE(agreed.Saw("agreement shown"));
	EXPECT_FALSE(QFileInfo::exists(sources.filePath("scene.json")));
	EXPECT_TRUE(QFileInfo::exists(sources.filePath("kept/inner.json")));
	EXPECT_TRUE(user.GlobalIni().contains("Version=4.3.1")) << user.GlobalIni().toStdString();

	ASSERT_TRUE(touch(sources.filePath("scene.json")));
	RoadRun again(user, {"korvolive://100001&alone-t"}, "main=close");
	EXPECT_FALSE(again.WaitFor("main window").isEmpty()) << again.Output().toStdString();
	EXPECT_EQ(again.Finish(), 0);
	EXPECT_FALSE(again.Saw("agreement"));
	EXPECT_TRUE(QFileInfo::exists(sources.filePath("scene.json")));
}

// A global.ini that cannot be read records no version: it is kept aside, the host is told
// where, the agreement is asked for as on a first start, and the scene collections stay.
TEST_F(StartupRoadTest, ADamagedGlobalIniKeepsTheSceneCollections)
{
	const struct {
		const char *form;
		QByteArray bytes;
		bool folder;
	} forms[] = {
	    {"empty", QByteArray(), false},
	    {"truncated", currentVersionIni.left(currentVersionIni.indexOf("Version") + 4), false},
	    {"random", QByteArray::fromHex("8f00c3ff1b5a9e0d77e1c4").repeated(90), false},
	    {"a folder", QByteArray(), true},
	};
	for (const auto &form : forms) {
		SCOPED_TRACE(form.form);
		RoadUser user;
		QDir config(user.ConfigFile(""));
		ASSERT_TRUE(config.mkpath("sources"));
		QFile collection(user.ConfigFile("sources/revaveruvoviz-100001.json"));
		ASSERT_TRUE(collection.open(QIODevice::WriteOnly));
		collection.write(R"({"current_scene": "Scene 1", "sources": []})");
		collection.close();
		if (form.folder) {
			ASSERT_TRUE(config.mkpath("global.ini"));
		} else {
			user.WriteGlobalIni(form.bytes);
		}

		RoadRun run(user, {"korvolive://100001&alone-t"}, "agreement=agree,main=close");
		EXPECT_FALSE(run.WaitFor("main window").isEmpty()) << run.Output().toStdString();
		EXPECT_EQ(run.Finish(), 0);
		EXPECT_TRUE(run.Saw("agreement shown"));
		EXPECT_TRUE(QFileInfo::exists(collection.fileName()));
		EXPECT_TRUE(QFileInfo::exists(user.ConfigFile("global.ini.bad")));
		EXPECT_TRUE(run.Saw("message " + user.ConfigFile("global.ini") +
				    " could not be read. It was kept as " +
				    user.ConfigFile("global.ini.bad") + "."))
		    << run.Output().toStdString();
		EXPECT_TRUE(user.GlobalIni().contains("Version=4.3.1"))
		    << user.GlobalIni().toStdString();
	}
}

// What a damaged or killed run left is mended at the next start: a Language value that
// names no language is dropped (the service's requests work), an InitialConfig.ini that
// cannot be read is kept aside and the host told, and the temporary files of saves cut
// short go.
TEST_F(StartupRoadTest, AStartMendsWhatADamagedOrKilledRunLeft)
{
	RoadUser user;
	user.WriteGlobalIni("[General]\nLanguage=" + QByteArray(10 << 20, 'x') +
			    "\nVersion=4.3.1\n");
	QDir config(user.ConfigFile(""));
	ASSERT_TRUE(config.mkpath("InitialConfig.ini/inside"));
	const QStringList leftovers = {"global.ini.tmp", "InitialConfig.ini.tmp",
				       "sources/revaveruvoviz-100001.json.tmp",
				       "medias/100001.json.Ab3x9Z"};
	for (const QString &name : leftovers) {
		ASSERT_TRUE(config.mkpath(QFileInfo(name).path()));
		QFile file(user.ConfigFile(name));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write("[General]\nVersion=");
	}

	RoadRun run(user, {"korvolive://100001&alone-t"}, "main=close,login=cancel");
	EXPECT_TRUE(run.WaitFor("main window BasicLiveHelper scene 0 channel 100001").size() > 0)
	    << run.Output().right(4000).toStdString();
	EXPECT_EQ(run.Finish(), 0);
	EXPECT_TRUE(run.Saw("message " + user.ConfigFile("InitialConfig.ini") +
			    " could not be read. It was kept as " +
			    user.ConfigFile("InitialConfig.ini.bad") + "."))
	    << run.Output().toStdString();
	EXPECT_TRUE(QFileInfo(user.ConfigFile("InitialConfig.ini.bad")).isDir());
	for (const QString &name : leftovers)
		EXPECT_FALSE(QFileInfo::exists(user.ConfigFile(name))) << name.toStdString();
	const QByteArray saved = user.GlobalIni();
	EXPECT_LT(saved.size(), 64 * 1024);
	EXPECT_FALSE(saved.contains("Language=")) << saved.left(200).toStdString();
	EXPECT_TRUE(saved.contains("Version=4.3.1"));
}

// With a newer version on offer the update dialog opens before the sign-in: later goes
// on to the main window; updating downloads the package with a moving bar, shows its
// folder and ends the start without running it.
TEST_F(StartupRoadTest, UpdateOfferedBeforeTheSignIn)
{
	service.Admin("POST", "/admin/update", QJsonObject{{"needUpdate", true}});
	RoadUser user;
	user.WriteGlobalIni(currentVersionIni);

	RoadRun later(user, {"korvolive://100001&alone-t"}, "update=later,main=close");
	EXPECT_EQ(later.WaitFor("update offered"), "update offered KorvoLive 4.4.0 is available.")
	    << later.Output().toStdString();
	EXPECT_FALSE(later.WaitFor("main window").isEmpty()) << later.Output().toStdString();
	EXPECT_EQ(later.Finish(), 0);

	const int signIns = SignInRequests();
	RoadRun now(user, {"korvolive://100001&alone-t"}, "update=now");
	EXPECT_FALSE(now.WaitFor("open ").isEmpty()) << now.Output().toStdString();
	EXPECT_EQ(now.Finish(), 0);
	EXPECT_FALSE(now.Saw("main window"));
	EXPECT_EQ(SignInRequests(), signIns);

	QList<int> moves;
	for (const QString &step : now.Steps())
		if (step.startsWith("update progress "))
			moves << step.mid(16).toInt();
	EXPECT_GE(moves.size(), 3) << now.Output().toStdString();
	EXPECT_TRUE(std::is_sorted(moves.begin(), moves.end()));
	EXPECT_GT(moves.last(), moves.first());
	const QString folder = user.Home() + "/Downloads";
	EXPECT_TRUE(now.Saw("open " + QUrl::fromLocalFile(folder).toString()));
	QFileInfo package(folder + "/KorvoLiveSetup64.exe");
	EXPECT_EQ(package.size(), 2 * 1024 * 1024);
	EXPECT_FALSE(package.isExecutable());
}

// The program itself, as a user starts it: the launch URL signs in and the main window
// opens; the log names the URL without its password.
TEST_F(StartupRoadTest, ProgramOpensTheMainWindowFromALaunchUrl)
{
	QTemporaryDir folder;
	const QString bin = qEnvironmentVariable("KORVO_BINARY_DIR") + "/bin";
	ASSERT_TRUE(QFile::copy(bin + "/korvolive64", folder.filePath("korvolive64")));
	ASSERT_TRUE(QFile::link(qEnvironmentVariable("KORVO_SOURCE_DIR") + "/data",
				folder.filePath("data")));
	ASSERT_TRUE(QFile::copy(QString::fromStdString(service.CaPath()),
				folder.filePath("cacert.pem")));

	RoadUser user;
	user.WriteGlobalIni(currentVersionIni);
	QProcess program;
	program.setProcessEnvironment(user.Environment());
	program.setProcessChannelMode(QProcess::MergedChannels);
	program.start(folder.filePath("korvolive64"), {"korvolive://100003&ppt-t"});
	QString output;
	QElapsedTimer clock;
	clock.start();
	while (!output.contains("[startup]:the main window of live scene 2 is up") &&
	       clock.elapsed() < 30000 && program.state() != QProcess::NotRunning) {
		program.waitForReadyRead(100);
		output += QString::fromUtf8(program.readAll());
	}
	EXPECT_TRUE(output.contains("[startup]:the main window of live scene 2 is up"))
	    << output.toStdString();
	EXPECT_TRUE(output.contains("[login]:korvolive://100003&***"));
	EXPECT_FALSE(output.contains("ppt-t"));
	program.terminate();
	program.waitForFinished(10000);
}
