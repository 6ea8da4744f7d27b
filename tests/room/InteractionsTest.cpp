/*
 * Checks how the interactions manager reads a module list, builds page addresses and icon paths,
 * and fetches icons on a worker. The parsing tests build replies in memory with Module and Reply.
 * The icon tests use the local service, so its list, or the one the room client fetched, decides
 * what is downloaded. A module's id is its index in the reply's array, counting entries that were
 * left out. Progress of the worker is seen through the IconsChanged signal, counted by a spy.
 */
#include "HttpTask.h"
#include "InteractionsManager.h"
#include "RoomFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>

#include <enginekit/EngineHelpers.h>
#include <enginekit/EnginePaths.h>

#include <sys/stat.h>

namespace
{

// Wraps the modules in the envelope that LoadModuleList accepts: status "success" and an array at
// data.modules.
std::string Reply(const QJsonArray &modules)
{
	QJsonObject reply{{"status", "success"}, {"data", QJsonObject{{"modules", modules}}}};
	return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString();
}

// The undefined default leaves "queryEnabled" out of the object altogether, which is a different
// case from a value that is present but not "Y". The icon addresses are empty, so such a module
// has nothing to download.
QJsonObject Module(const QString &code, const QString &page,
		   const QJsonValue &queryEnabled = QJsonValue(QJsonValue::Undefined))
{
	QJsonObject module{{"code", code},
			   {"nameCN", code + "-cn"},
			   {"nameEN", code + "-en"},
			   {"actionUrl", page},
			   {"iconUrl", ""},
			   {"activeIconUrl", ""}};
	if (!queryEnabled.isUndefined())
		module["queryEnabled"] = queryEnabled;
	return module;
}

// The ids come in list order, so a comparison also checks that the modules kept their order.
std::vector<int> Ids(const InteractionsManager &manager)
{
	std::vector<int> ids;
	for (const auto &module : manager.Modules())
		ids.push_back(module->moduleId);
	return ids;
}

// The module list, its page addresses and its icons, with the local service where the
// icons come from it.
class InteractionsTest : public RoomServiceFixture
{
protected:
	// The service's module list as the client gets it ("{origin}" filled in).
	std::string ServiceReply()
	{
		HttpTask task(service.ApiUrl("/client/module/list?channelId=c1&version=4.3.1"),
			      HttpMethod::Get);
		std::string text;
		EXPECT_TRUE(task.Perform(text)) << text;
		return text;
	}
	void SetServiceModules(const QJsonArray &modules)
	{
		service.Admin("POST", "/admin/interactions", QJsonObject{{"modules", modules}});
	}
	QJsonObject IconModule(const QString &code, const QString &icon, const QString &active)
	{
		QJsonObject module = Module(code, "{origin}/standin/interaction/pages/notice");
		module["iconUrl"] = "{origin}/standin/interaction/icons/" + icon;
		// An empty name must give an empty address. Joined to the folder it would become an
		// address that the manager tries to fetch.
		module["activeIconUrl"] =
		    active.isEmpty() ? QString() : "{origin}/standin/interaction/icons/" + active;
		return module;
	}
	std::string IconFolder() const
	{
		char folder[512];
		EXPECT_GT(GetConfigPath(folder, sizeof(folder), "korvolive-studio/interaction"), 0);
		return folder;
	}
	// Waits until the manager's icon worker has reported every module that gets an icon.
	static bool WaitForIcons(InteractionsManager &manager, QSignalSpy &spy, int count)
	{
		// The count runs from the moment the spy was made, so a second round of 7 modules has to
		// wait for 14.
		return WaitFor([&] { return spy.count() >= count; }, 15000);
	}
};

TEST_F(InteractionsTest, ModulesAreFoundByTheirIdNeverByPosition)
{
	InteractionsManager manager;
	QJsonArray modules{Module("a", "https://pages.example/a"), QJsonValue(),
			   Module("b", "https://pages.example/b", "N")};
	ASSERT_TRUE(manager.LoadModuleList(Reply(modules)));
	// The null at index 1 yields no module, yet "b" keeps id 2 although it is now second in the
	// list.
	EXPECT_EQ(Ids(manager), (std::vector<int>{0, 2}));
	EXPECT_EQ(manager.MakeActionUrl(2, "100002"), "https://pages.example/b");
	// The id of a left-out entry and an id past the end are treated alike: both give an empty
	// address.
	EXPECT_EQ(manager.MakeActionUrl(1, "100002"), "");
	EXPECT_EQ(manager.MakeActionUrl(3, "100002"), "");
	ASSERT_NE(manager.FindModule(2), nullptr);
	EXPECT_EQ(manager.FindModule(2)->nameEN, "b-en");
	EXPECT_EQ(manager.FindModule(2)->code, "b");
}

TEST_F(InteractionsTest, OnlyAnExactYAddsTheChannelQuery)
{
	struct Case {
		QJsonValue queryEnabled;
		const char *page;
		const char *channel;
		// Expected address before channelId=...; empty when it stays unchanged.
		const char *prefix;
		const char *fragment;
	} cases[] = {
	    {"Y", "https://p.example/q", "100002", "https://p.example/q?", ""},
	    {"y", "https://p.example/q", "100002", "", ""},
	    {"Yes", "https://p.example/q", "100002", "", ""},
	    {"N", "https://p.example/q", "100002", "", ""},
	    {QJsonValue(true), "https://p.example/q", "100002", "", ""},
	    {QJsonValue(QJsonValue::Undefined), "https://p.example/q", "100002", "", ""},
	    // An address with a query of its own is joined with "&", before its fragment.
	    {"Y", "https://p.example/q?lang=en", "100002", "https://p.example/q?lang=en&", ""},
	    {"Y", "https://p.example/q?", "100002", "https://p.example/q?", ""},
	    {"Y", "https://p.example/q#top", "100002", "https://p.example/q?", "#top"},
	    // The value is percent-encoded; the hash signs it as it is.
	    {"Y", "https://p.example/q", "10 0&2=x", "https://p.example/q?", ""},
	};
	for (const Case &c : cases) {
		// A QJsonDocument holds only an object or an array, so the single value is wrapped in an
		// array to be printed.
		SCOPED_TRACE(std::string(c.page) + " queryEnabled " +
			     QJsonDocument(QJsonArray{c.queryEnabled}).toJson().toStdString());
		InteractionsManager manager;
		ASSERT_TRUE(manager.LoadModuleList(Reply({Module("m", c.page, c.queryEnabled)})));
		const std::string url = manager.MakeActionUrl(0, c.channel);
		// An empty prefix marks the rows without a query. The address must then equal the page
		// exactly, and there is nothing more to take apart.
		if (!*c.prefix) {
			EXPECT_EQ(url, c.page);
			continue;
		}
		ASSERT_EQ(url.rfind(c.prefix, 0), 0u) << url;
		std::string rest = url.substr(strlen(c.prefix));
		ASSERT_GE(rest.size(), strlen(c.fragment));
		EXPECT_EQ(rest.substr(rest.size() - strlen(c.fragment)), c.fragment);
		rest.resize(rest.size() - strlen(c.fragment));
		const QUrlQuery query(QString::fromStdString(rest));
		// The raw text is compared as well as the decoded value. In "10 0&2=x" an unescaped "&"
		// would end the value early, which the decoded read below would show as a shorter channel.
		EXPECT_EQ(rest.rfind("channelId=" + urlEncode(c.channel) + "&hash=", 0), 0u)
		    << rest;
		EXPECT_EQ(query.queryItemValue("channelId", QUrl::FullyDecoded).toStdString(),
			  c.channel);
		const std::string ts = query.queryItemValue("ts").toStdString();
		// The timestamp is in milliseconds, so the address must have been made within a minute of
		// this check.
		EXPECT_NEAR(std::stoll(ts), GetCurrentTimestampMS(), 60000);
		// The hash covers "teacher", the channel and the timestamp joined without separators. The
		// channel goes in unescaped, so the last row hashes "teacher10 0&2=x" followed by the
		// timestamp.
		EXPECT_EQ(query.queryItemValue("hash").toStdString(),
			  GenerateMd5(std::string("teacher") + c.channel + ts, false));
	}
}

TEST_F(InteractionsTest, EntriesThatAreNoModulesAreLeftOutAndLoggedOnce)
{
	LogCapture log;
	InteractionsManager manager;
	QJsonObject noPage = Module("nopage", "");
	QJsonArray modules{QJsonValue(),
			   5,
			   Module("", "https://p.example/x"),
			   Module("a", "https://p.example/a"),
			   Module("a", "https://p.example/a2"),
			   noPage,
			   QJsonObject{{"nameEN", "no code at all"}},
			   Module("b", "https://p.example/b")};
	ASSERT_TRUE(manager.LoadModuleList(Reply(modules)));
	// Of the eight entries only indexes 3 and 7 are kept. The second "a" at index 4 loses to the
	// earlier one, so its page cannot be reached by id 4 either.
	EXPECT_EQ(Ids(manager), (std::vector<int>{3, 7}));
	EXPECT_EQ(manager.MakeActionUrl(4, "1"), "");

	const std::vector<std::string> lines = log.Lines();
	for (const char *expected :
	     {"module 0 left out: null", "module 1 left out: not an object",
	      "module 2 left out: no code", "module 4 left out: its code is an earlier module's",
	      "module 5 left out: no page address", "module 6 left out: no code"}) {
		// The expected text is searched inside each line, as a line may hold more around it.
		// Exactly one match means that the entry was reported and not repeated.
		EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
					[&](const std::string &line) {
						return line.find(expected) != std::string::npos;
					}),
			  1)
		    << expected;
	}

	// Replies that are no list leave the modules as they were.
	for (const std::string &bad : {std::string("not json"), std::string(R"({"status":"fail"})"),
				      std::string(R"({"status":"success","data":{"modules":{}}})"),
				      std::string(R"({"status":"success"})")}) {
		SCOPED_TRACE(bad);
		// A refused reply must return false and keep the earlier list, so a failed refresh does
		// not empty the room's modules.
		EXPECT_FALSE(manager.LoadModuleList(bad));
		EXPECT_EQ(Ids(manager), (std::vector<int>{3, 7}));
	}
}

// "\u0000" is valid JSON: a module whose name holds one is listed with U+FFFD in its place,
// and the rest of the list with it.
TEST_F(InteractionsTest, ANulCharacterInOneNameLosesNoModule)
{
	LogCapture log;
	InteractionsManager manager;
	QJsonObject odd = Module("odd", "https://p.example/odd");
	// The NUL is added as a QChar because a zero inside a plain C string would end the text there.
	odd["nameEN"] = QStringLiteral("Quiz") + QChar(0) + QStringLiteral(" 2");
	ASSERT_TRUE(manager.LoadModuleList(
	    Reply({Module("a", "https://p.example/a"), odd, Module("b", "https://p.example/b")})));
	EXPECT_EQ(Ids(manager), (std::vector<int>{0, 1, 2}));
	ASSERT_EQ(manager.Modules().size(), 3u);
	// EF BF BD is U+FFFD in UTF-8. The name keeps its tail " 2", so it was not cut at the NUL.
	EXPECT_EQ(manager.Modules()[1]->nameEN, "Quiz\xEF\xBF\xBD 2");
	EXPECT_EQ(manager.Modules()[1]->code, "odd");
	EXPECT_TRUE(log.Contains("held a NUL character"));
}

TEST_F(InteractionsTest, IconFileNamesStayInTheirFolder)
{
	const std::string folder = "/tmp/korvo-icons";
	struct Case {
		const char *url;
		const char *code;
		const char *file;
	} cases[] = {
	    {"https://h.example/icons/q7.png", "q7", "icon_q7_normal.png"},
	    {"https://127.0.0.1:8443/icons/q7", "q7", "icon_q7_normal.svg"},
	    {"https://h.example/i.png?v=2#x", "q7", "icon_q7_normal.png"},
	    {"https://h.example/icon?name=a.png", "q7", "icon_q7_normal.svg"},
	    {"https://h.example/a.tar.gz", "q7", "icon_q7_normal.gz"},
	    {"https://h.example/a.png/../../x", "q7", "icon_q7_normal.svg"},
	    {"https://h.example/a.verylongext", "q7", "icon_q7_normal.svg"},
	    {"https://h.example/a.p%2Fng", "q7", "icon_q7_normal.svg"},
	    {"https://h.example/a.svg", "../x", "icon____x_normal.svg"},
	    {"https://h.example/a.svg", "/etc/passwd", "icon__etc_passwd_normal.svg"},
	    {"https://h.example/a.svg", "a b\\c:d", "icon_a_b_c_d_normal.svg"},
	    {"no address at all", "q", "icon_q_normal.svg"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.url);
		const std::string path =
		    InteractionsManager::MakeIconPath(c.url, folder, c.code, "_normal");
		// The name is "icon_", the code with characters such as "/", "." and space turned into
		// "_", the state and an extension. The code "../x" becomes "___x" and gives
		// "icon____x_normal.svg". The extension comes from the last part of the address's path,
		// without query or fragment, and falls back to "svg" when there is none or it is too long
		// or holds an escape.
		EXPECT_EQ(path, folder + "/" + c.file);
		EXPECT_EQ(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString(),
			  folder);
	}
}

TEST_F(InteractionsTest, TheRoomStartFetchesTheListAndItsIcons)
{
	std::string message;
	ASSERT_EQ(room->SyncLogin("100002", "top-t", "", message), 0);
	ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
	room->InitRoom(nullptr, nullptr);
	InteractionsManager *manager = room->GetInteractionsManager();
	ASSERT_NE(manager, nullptr);
	// The spy is attached before the list is waited for, so that the icon signals that follow it
	// are counted from the first.
	QSignalSpy icons(manager, &InteractionsManager::IconsChanged);
	ASSERT_TRUE(WaitFor([&] { return manager->Modules().size() == 7; }, 10000));

	// The list is asked for the room (channel id) on the live web host.
	const QJsonArray requests = service.Requests("/client/module/list");
	ASSERT_EQ(requests.size(), 1);
	EXPECT_EQ(requests[0].toObject().value("raw_query").toString(),
		  "channelId=c100002&version=4.3.1");

	// A module's page carries the account as its channelId.
	const std::string page = room->GetInteractionUrl(0);
	EXPECT_EQ(page.rfind(service.ApiUrl("/standin/interaction/pages/questionnaire?channelId=100002&hash="), 0), 0u)
	    << page;
	EXPECT_EQ(room->GetInteractionUrl(1), service.ApiUrl("/standin/interaction/pages/notice"));

	ASSERT_TRUE(WaitForIcons(*manager, icons, 7));
	const QString folder = QString::fromStdString(IconFolder());
	for (const char *file : {"icon_questionnaire_normal.png", "icon_questionnaire_active.png",
				 "icon_notice_normal.svg", "icon_notice_active.svg"}) {
		SCOPED_TRACE(file);
		const QString path = QDir(folder).filePath(file);
		struct stat info = {};
		ASSERT_EQ(stat(path.toUtf8().constData(), &info), 0);
		// The mask drops the file type bits. 0600 means that only the owner may read or write the
		// icon.
		EXPECT_EQ(info.st_mode & 0777, 0600u);
		// The temporary name must be gone once the icon has its final name.
		EXPECT_FALSE(QFile::exists(path + ".downloading"));
	}
	std::shared_ptr<const InteractionModule> first = manager->FindModule(0);
	EXPECT_EQ(QString::fromStdString(first->normalIconPath),
		  QDir(folder).filePath("icon_questionnaire_normal.png"));
	EXPECT_EQ(QString::fromStdString(first->activeIconPath),
		  QDir(folder).filePath("icon_questionnaire_active.png"));

	// A second request while the first runs is not made.
	service.AddRule({{"path", "/client/module/list"}, {"action", "pass"}, {"delay_ms", 1500}});
	// The reply is held back for 1500 ms, so the second call surely meets a request still under
	// way.
	room->RequestModuleList();
	room->RequestModuleList();
	ASSERT_FALSE(service.WaitForRequest("/client/module/list", 5000).isEmpty());
	// Its reply is taken like the first: the icons are fetched again.
	ASSERT_TRUE(WaitForIcons(*manager, icons, 14));
	// The room start made one request and the two calls above made one between them.
	EXPECT_EQ(service.Requests("/client/module/list").size(), 2);
}

TEST_F(InteractionsTest, IconsThatAreNoPicturesOrTooBigCostOnlyThemselves)
{
	const std::string folder = IconFolder();
	QDir().mkpath(QString::fromStdString(folder));
	// An earlier run left a good copy of one icon.
	QFile older(QString::fromStdString(folder + "/icon_kept_normal.svg"));
	ASSERT_TRUE(older.open(QIODevice::WriteOnly));
	older.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
	older.close();

	// Each module stands for one outcome: "html" gets a reply that is no picture, "huge" is too
	// big for both of its icons, "kept" is missing on the service but has an older copy on disk,
	// and "good" succeeds. The good one is last, so the failures before it must not stop the
	// worker.
	SetServiceModules({IconModule("html", "not-a-picture.png", ""),
			   IconModule("huge", "huge.png?mb=50", "huge.png?mb=50&length=0"),
			   IconModule("kept", "missing.svg", ""),
			   IconModule("good", "checkin.svg", "checkin-active.svg")});
	LogCapture log;
	InteractionsManager manager;
	QSignalSpy icons(&manager, &InteractionsManager::IconsChanged);
	ASSERT_TRUE(manager.LoadModuleList(ServiceReply()));
	QElapsedTimer clock;
	clock.start();
	manager.StartIconDownload(folder);
	// The last module's icons come last: nothing follows them.
	ASSERT_TRUE(WaitForIcons(manager, icons, 2));
	EXPECT_LT(clock.elapsed(), 10000);
	// Only "kept" and "good" end up with an icon, so exactly two signals come from the four
	// modules.
	EXPECT_EQ(icons.count(), 2);

	EXPECT_EQ(manager.FindModule(0)->normalIconPath, "");
	EXPECT_EQ(manager.FindModule(1)->normalIconPath, "");
	EXPECT_EQ(manager.FindModule(1)->activeIconPath, "");
	// The fetch failed, so the path points to the copy from the earlier run.
	EXPECT_EQ(manager.FindModule(2)->normalIconPath, folder + "/icon_kept_normal.svg");
	EXPECT_EQ(manager.FindModule(3)->normalIconPath, folder + "/icon_good_normal.svg");
	EXPECT_EQ(manager.FindModule(3)->activeIconPath, folder + "/icon_good_active.svg");
	// Neither a finished file nor a partial ".downloading" one may stay behind after a refused
	// icon.
	for (const char *file : {"icon_html_normal.png", "icon_huge_normal.png",
				 "icon_huge_active.png", "icon_html_normal.png.downloading",
				 "icon_huge_normal.png.downloading"})
		EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/" + file))) << file;

	const std::string limit =
	    "larger than " + std::to_string(InteractionsManager::maxIconBytes) + " bytes";
	const std::vector<std::string> lines = log.Lines();
	// A line counts only if it reports a failed download and also holds the given reason, so other
	// lines that mention the same text are not counted.
	auto count = [&](const std::string &text) {
		return std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
			return line.find("[InteractionModule]: download failed") !=
				       std::string::npos &&
			       line.find(text) != std::string::npos;
		});
	};
	EXPECT_EQ(count("not a picture"), 1);
	// Both icons of "huge" break the limit, hence two lines.
	EXPECT_EQ(count(limit), 2);
	// The missing icon is logged even though the older copy takes its place.
	EXPECT_EQ(count("response:404"), 1);
}

TEST_F(InteractionsTest, StopCancelsAHungIconDownload)
{
	// The order matters: the worker hangs on the first module's icon, so the second module's must
	// not have been requested when Stop is called.
	SetServiceModules({IconModule("slow", "notice.svg", ""),
			   IconModule("never", "checkin.svg", "")});
	service.AddRule({{"path", "/standin/interaction/icons/notice.svg"},
			 {"action", "pass"},
			 {"delay_ms", 60000}});
	InteractionsManager manager;
	QSignalSpy icons(&manager, &InteractionsManager::IconsChanged);
	ASSERT_TRUE(manager.LoadModuleList(ServiceReply()));
	manager.StartIconDownload(IconFolder());
	// Waiting until the service has the request makes sure that Stop interrupts a running transfer
	// and not one that has yet to begin.
	ASSERT_FALSE(service.WaitForRequest("/standin/interaction/icons/notice.svg", 5000).isEmpty());

	QElapsedTimer clock;
	clock.start();
	manager.Stop();
	// The reply is held back for 60 seconds, so returning within 200 ms shows that Stop cancels
	// the transfer instead of waiting for it.
	EXPECT_LT(clock.elapsed(), 200);
	EXPECT_TRUE(manager.Modules().empty());
	// Nothing of the stopped fetch arrives later, and the next icon was never asked for.
	QCoreApplication::sendPostedEvents();
	// A signal from the worker thread would sit in this thread's event queue, so the count means
	// something only after the posted events were sent.
	EXPECT_EQ(icons.count(), 0);
	EXPECT_TRUE(service.Requests("/standin/interaction/icons/checkin.svg").isEmpty());
}

} // namespace
