/*
 * Tests the document store from list reply to announcement, with the real requests going to the
 * local service. A test usually loads the list, opens a document and waits while a worker fetches
 * page images, which shows as OnDownloadProcess events and ends in OnLoadDocument. Special cases
 * are set up beforehand through service rules and admin calls, many of them limited to one use so
 * that the next request gets the normal reply. Event counts add up over a test until the recorder
 * is cleared, so waits compare with an earlier count or a running total.
 */
#include "DocumentFixture.h"

#include "DocumentFile.h"
#include "DocumentPageFiles.h"
#include "DocumentStore.h"
#include "WorkerStop.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <jansson.h>
#include <safefile/DocumentFolder.h>

#include <sys/resource.h>

namespace
{

const char *const kLesson = "demo-ppt-lesson";
const char *const kWelcome = "demo-ppt-welcome";

// The document list, deletion, page images and the documents the room opens.
class DocumentListTest : public DocumentFixture
{
protected:
	void LoadList(int autoId = -1, int pageId = -1, int stepId = -1)
	{
		// Counted before the request, so that the completion of an earlier list cannot end the
		// wait. A failed assertion here leaves this helper, not the calling test.
		const int before = Count("OnUpdateListComplete");
		store->RequestDocumentList(autoId, pageId, stepId);
		ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > before; }));
	}
	// A list request whose reply comes to nothing: no event follows.
	void LoadListThatFails()
	{
		const int before = int(Requests("/api/channel/").size());
		store->RequestDocumentList(-1, -1, -1);
		ASSERT_TRUE(WaitFor([&] { return Requests("/api/channel/").size() > before; }));
		// The condition never holds, so this waits the full 300 ms and gives a wrongly sent event
		// time to be recorded before the caller compares counts.
		WaitFor([] { return false; }, 300);
	}
	// The count is the total since the recorder was last cleared, so a second announcement in the
	// same test needs count 2.
	bool WaitForAnnouncement(int count = 1, int timeoutMs = 15000)
	{
		return WaitFor([&] { return Count("OnLoadDocument") >= count; }, timeoutMs);
	}
	// The recorded argument reads "s:{...}"; dropping two characters leaves the JSON. There must
	// be at least one announcement already.
	QString LastAnnouncement() const { return Args("OnLoadDocument").last().at(0).mid(2); }
	// Gives 0 for a document the service does not have, which is also the whiteboard's id in
	// OpenFromRoom.
	int AutoIdOf(const char *fileId) const { return ServiceDocument(fileId)["autoId"].toInt(); }
	// Page numbers start at 0 and are padded to four digits: page 1 of "conv-1" as a thumbnail is
	// image/conv-1/conv-1_0001_s.jpeg.
	QString PageFile(const QString &fileId, int page, bool small) const
	{
		return DataPath(QString("image/%1/%1_%2%3.jpeg")
					.arg(fileId)
					.arg(page, 4, 10, QChar('0'))
					.arg(small ? "_s" : ""));
	}
	// Counts full images and thumbnails together, so a fully fetched page makes two.
	int ImageRequests() const { return Requests("/documents/pages/").size(); }
	// Looks into subfolders and at hidden files too, so strays and leftovers show up in exact
	// comparisons. Sorted because the iterator promises no order; a missing folder gives an empty
	// list.
	QStringList Files(const QString &folder) const
	{
		QStringList found;
		QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
		while (it.hasNext())
			found << QDir(folder).relativeFilePath(it.next());
		found.sort();
		return found;
	}
	void OpenFromRoom(int autoId, int pageId, int step)
	{
		// json_pack returns a new reference, which this helper owns and drops after the call.
		json_t *data = json_pack("{s:i, s:i, s:i}", "autoId", autoId, "pageId", pageId,
					 "step", step);
		store->RecvOpenDocuemt(data);
		json_decref(data);
	}
	// The next list reply, as the service would send it, with documents of our own.
	void ListReplyOnce(const QJsonArray &documents)
	{
		service.AddRule({{"path", QString("/api/channel/%1/file").arg(kRoom)},
				 {"json", QJsonObject{{"status", "success"}, {"data", documents}}},
				 {"times", 1}});
	}
	// The service's own page names, in the pattern of PageFile. A count below the document's page
	// number makes a list that is too short on purpose.
	QJsonArray PageUrls(const char *fileId, int count, bool small) const
	{
		QJsonArray urls;
		for (int page = 0; page < count; page++) {
			urls.append(QString::fromStdString(service.ApiUrl(
			    QString("/documents/pages/%1/%1_%2%3.jpeg")
				.arg(fileId)
				.arg(page, 4, 10, QChar('0'))
				.arg(small ? "_s" : "")
				.toStdString())));
		}
		return urls;
	}
	// User and system time of the whole process, so the page worker's thread counts as well as the
	// GUI thread.
	static double CpuSeconds()
	{
		struct rusage usage;
		getrusage(RUSAGE_SELF, &usage);
		return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
		       usage.ru_stime.tv_usec / 1e6;
	}
};

TEST_F(DocumentListTest, ListAddsTheChannelsDocumentsInFileIdOrder)
{
	LoadList();
	EXPECT_EQ(Sequence({"OnAddDocument"}),
		  QStringList({"OnAddDocument s:Lesson 1.pptx s:demo-ppt-lesson s:animate b:false",
			       "OnAddDocument s:Welcome.pdf s:demo-ppt-welcome s:common b:false"}));
	QStringList done = Args("OnUpdateListComplete").last();
	EXPECT_EQ(done[0], "i:0");
	EXPECT_TRUE(done[1].contains("\"status\": \"success\""));
	EXPECT_EQ(store->FindDocument(kLesson)->Images().size(), 5u);
	EXPECT_EQ(store->FindDocument(kLesson)->AutoId(), AutoIdOf(kLesson));

	// The same list again must neither add nor remove anything. The recorder was not cleared, so
	// the count stays at the 2 of the first load.
	LoadList();
	EXPECT_EQ(Count("OnAddDocument"), 2);
	EXPECT_EQ(Count("OnRemoveDocument"), 0);
	std::vector<std::string> visited;
	store->ForEachDocument([&](const std::string &fileId, const std::string &, const std::string &,
				   bool) { visited.push_back(fileId); });
	EXPECT_EQ(visited, (std::vector<std::string>{kLesson, kWelcome}));
}

TEST_F(DocumentListTest, DocumentListedWhileConvertingGetsItsPagesOnceConverted)
{
	// A minute outlasts the test, so the document stays in conversion until the admin call below
	// finishes it.
	DocumentSettings({{"convert_delay_ms", 60000}});
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", kRoom}, {"fileId", "conv-1"}, {"name", "Conv.pdf"},
				  {"status", "waitConvert"}, {"pages", 2}});
	LoadList();
	EXPECT_TRUE(Sequence({"OnAddDocument"}).contains("OnAddDocument s:Conv.pdf s:conv-1 s:common b:true"));
	// Without converted pages there is nothing to fetch, so opening must not start a worker.
	store->OpenLocalDocument("conv-1");
	EXPECT_FALSE(store->FindDocument("conv-1")->IsPageDownloadRunning());

	service.Admin("POST", "/admin/documents/convert", QJsonObject{{"fileId", "conv-1"}, {"now", true}});
	// The first list after the conversion reports it; the second proves that it is reported only
	// once.
	LoadList();
	LoadList();
	EXPECT_EQ(Sequence({"OnTranfromComplete"}), QStringList({"OnTranfromComplete s:conv-1 i:0 s:"}));

	store->OpenLocalDocument("conv-1");
	ASSERT_TRUE(WaitForAnnouncement());
	EXPECT_TRUE(LastAnnouncement().endsWith("\"fileName\": \"Conv.pdf\", \"totalPages\": 2}"));
	// Page 1 is the second and last of the two, so its thumbnail shows that the download went
	// through to the end.
	EXPECT_TRUE(QFile::exists(PageFile("conv-1", 1, true)));
}

TEST_F(DocumentListTest, DocumentsThatLeftTheListGoUnlessTheyAreBusy)
{
	LoadList();
	service.Admin("DELETE", QString("/admin/documents/%1").arg(kWelcome));
	// A local upload the service does not list yet.
	service.AddRule({{"listener", "storage"}, {"path_regex", ".*"}, {"action", "pass"},
			 {"delay_ms", 2000}});
	store->UploadDocument(MakePdf("new.pdf", 5000, 1).toStdString(), "new-upload", "common");
	// The storage rule holds replies back for two seconds. Once a storage request is seen, the
	// upload is under way and still running when the list arrives.
	ASSERT_TRUE(WaitFor([&] { return !Requests("storage:/").isEmpty(); }));

	LoadList();
	EXPECT_EQ(Sequence({"OnRemoveDocument"}), QStringList({"OnRemoveDocument s:demo-ppt-welcome"}));
	// Missing from the service's list just like the welcome document, but kept because its upload
	// is running.
	EXPECT_TRUE(store->FindDocument("new-upload"));
	EXPECT_FALSE(store->FindDocument(kWelcome));

	// A failed list changes nothing and tells nothing.
	service.AddRule({{"path_regex", "/api/channel/.*"}, {"status", 500}, {"times", 1}});
	const int events = recorder->calls().size();
	LoadListThatFails();
	EXPECT_EQ(recorder->calls().size(), events);
	EXPECT_TRUE(store->FindDocument(kLesson));

	// "success" without "data": every idle document goes.
	ASSERT_TRUE(WaitFor([&] { return !store->FindDocument("new-upload")->IsUploadRunning(); }));
	service.AddRule({{"path_regex", "/api/channel/.*"}, {"json", QJsonObject{{"status", "success"}}},
			 {"times", 1}});
	LoadList();
	// The upload has ended by now, so the document it protected before goes with the others.
	EXPECT_TRUE(store->Documents().empty());
	EXPECT_EQ(Args("OnUpdateListComplete").last().at(0), "i:0");
}

TEST_F(DocumentListTest, DeletedDocumentLeavesOnlyWhenTheServiceConfirms)
{
	LoadList();
	// Two kinds of refusal: an HTTP error, and a reply that arrives but says "fail". Both must end
	// in a completion event with code 1 and leave the document in place.
	for (const QJsonObject &fault :
	     {QJsonObject{{"status", 500}},
	      QJsonObject{{"json", QJsonObject{{"status", "fail"}, {"message", "in use"}}}}}) {
		QJsonObject rule = fault;
		rule["method"] = "DELETE";
		rule["path_regex"] = "/api/channel/.*";
		// Used up by one request, so the deletion after the loop reaches the service itself.
		rule["times"] = 1;
		service.AddRule(rule);
		const int before = Count("OnUpdateListComplete");
		store->RequestDeleteDoc(kWelcome);
		ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > before; }));
		EXPECT_EQ(Args("OnUpdateListComplete").last().at(0), "i:1");
		EXPECT_TRUE(store->FindDocument(kWelcome));
		EXPECT_EQ(Count("OnRemoveDocument"), 0);
	}

	store->RequestDeleteDoc(kWelcome);
	// A confirmed deletion is awaited through its removal event, where the refused ones above were
	// awaited through the completion event.
	ASSERT_TRUE(WaitFor([&] { return Count("OnRemoveDocument") == 1; }));
	EXPECT_FALSE(store->FindDocument(kWelcome));
	EXPECT_TRUE(ServiceDocument(kWelcome).isEmpty());
	EXPECT_EQ(Requests("/api/channel/").last()["sign"].toString(), "ok");
}

TEST_F(DocumentListTest, OpeningFetchesThePagesThenAnnouncesTheDocument)
{
	LoadList();
	store->OpenLocalDocument(kLesson);
	ASSERT_TRUE(WaitForAnnouncement());
	const QString id = kLesson;
	QStringList progress;
	// Progress counts pages, not files: 1 to 5 of 5, although ten images are fetched.
	for (int page = 1; page <= 5; page++)
		progress << QString("OnDownloadProcess s:%1 i:%2 i:5").arg(id).arg(page);
	EXPECT_EQ(Sequence({"OnDownloadProcess"}), progress);
	// A document opened locally starts at page 0, step 0 and is announced with master true; those
	// the room opens carry false.
	EXPECT_EQ(LastAnnouncement(),
		  QString("{\"autoId\": %1, \"pageId\": 0, \"stepId\": 0, \"master\": true, "
			  "\"fileId\": \"demo-ppt-lesson\", \"fileName\": \"Lesson 1.pptx\", "
			  "\"totalPages\": 5}")
		      .arg(AutoIdOf(kLesson)));
	QStringList expected;
	for (int page = 0; page < 5; page++) {
		expected << QFileInfo(PageFile(id, page, false)).fileName()
			 << QFileInfo(PageFile(id, page, true)).fileName();
	}
	expected.sort();
	// An exact match of the folder, so a leftover partial file would fail it as well as a missing
	// page.
	EXPECT_EQ(Files(DataPath("image/" + id)), expected);
	EXPECT_EQ(ImageRequests(), 10);

	// Pages on disk are not fetched again but still count.
	recorder->clear();
	store->OpenLocalDocument(kLesson);
	ASSERT_TRUE(WaitForAnnouncement());
	EXPECT_EQ(Count("OnDownloadProcess"), 5);
	// Still the ten requests of the first opening: five full images and five thumbnails.
	EXPECT_EQ(ImageRequests(), 10);

	// The RudorEruza room fetches the thumbnails only.
	store->SetRoom(kRoom, 2);
	recorder->clear();
	store->OpenLocalDocument(kWelcome);
	ASSERT_TRUE(WaitForAnnouncement());
	// One file for each page instead of two.
	EXPECT_EQ(Files(DataPath("image/demo-ppt-welcome")).size(), 3);
}

TEST_F(DocumentListTest, AnnouncementWaitsForTheShorterPageList)
{
	// Five images but three thumbnails: the download covers the three pages that have both, and
	// progress runs to 3 although totalPage says 5. The second document has no page lists at all.
	ListReplyOnce({QJsonObject{{"autoId", 7001}, {"id", kLesson}, {"name", "Lesson 1.pptx"},
				   {"totalPage", 5}, {"type", "animate"}, {"status", "normal"},
				   {"images", PageUrls(kLesson, 5, false)},
				   {"smallImages", PageUrls(kLesson, 3, true)}},
		       QJsonObject{{"autoId", 7002}, {"id", "no-pages"}, {"name", "Empty.pdf"},
				   {"totalPage", 0}, {"type", "common"}, {"status", "normal"}}});
	LoadList();
	store->OpenLocalDocument(kLesson);
	ASSERT_TRUE(WaitForAnnouncement());
	EXPECT_EQ(Sequence({"OnDownloadProcess"}),
		  QStringList({"OnDownloadProcess s:demo-ppt-lesson i:1 i:3",
			       "OnDownloadProcess s:demo-ppt-lesson i:2 i:3",
			       "OnDownloadProcess s:demo-ppt-lesson i:3 i:3"}));

	recorder->clear();
	store->OpenLocalDocument("no-pages");
	ASSERT_TRUE(WaitForAnnouncement());
	// With no pages to wait for, the announcement comes without any progress before it.
	EXPECT_EQ(Count("OnDownloadProcess"), 0);
}

TEST_F(DocumentListTest, MissingPageIsTriedWithPausesThenReported)
{
	LoadList();
	service.Admin("POST", "/admin/documents/missing-pages",
		      QJsonObject{{"fileId", kLesson}, {"pages", QJsonArray{1}}});
	store->OpenLocalDocument(kLesson);
	// Page 0 arrives and is reported as the first of five; the worker then turns to page 1, which
	// the service does not have.
	ASSERT_TRUE(WaitFor([&] { return Count("OnDownloadProcess") == 1; }));

	// The worker waits between its tries; the GUI thread stays out of the way meanwhile.
	const double cpuBefore = CpuSeconds();
	QElapsedTimer wall;
	wall.start();
	// Sleeping keeps this thread from using CPU itself, so what is measured is mostly the worker's
	// waiting.
	QThread::msleep(4000);
	const double cpu = CpuSeconds() - cpuBefore;
	// At most 5 percent of the elapsed time, about 0.2 seconds over 4. A worker that spun between
	// its tries would use far more.
	EXPECT_LT(cpu, 0.05 * wall.elapsed() / 1000.0) << "seconds of CPU: " << cpu;

	ASSERT_TRUE(WaitFor([&] { return Count("OnDownloadProcess") == 2; }, 10000));
	// A page that cannot be had is reported as -1 in place of the page count, and the document is
	// not announced.
	EXPECT_EQ(Args("OnDownloadProcess").last(),
		  QStringList({"s:demo-ppt-lesson", "i:-1", "i:5"}));
	EXPECT_EQ(Count("OnLoadDocument"), 0);
	const QString missing = "/documents/pages/demo-ppt-lesson/demo-ppt-lesson_0001.jpeg";
	// The first try and three more.
	EXPECT_EQ(service.Requests(missing).size(), 4);
	EXPECT_FALSE(store->FindDocument(kLesson)->IsPageDownloadRunning());
	for (const QString &file : Files(DataPath("image/demo-ppt-lesson")))
		EXPECT_FALSE(file.endsWith(".part")) << file.toStdString();
}

TEST_F(DocumentListTest, StoppingADownloadThatWaitsReturnsAtOnce)
{
	LoadList();
	service.Admin("POST", "/admin/documents/missing-pages",
		      QJsonObject{{"fileId", kLesson}, {"pages", QJsonArray{0}}});
	store->OpenLocalDocument(kLesson);
	const QString firstPage = "/documents/pages/demo-ppt-lesson/demo-ppt-lesson_0000.jpeg";
	// The first try was answered: the worker waits before the next one.
	ASSERT_TRUE(WaitFor([&] {
		// The record exists as soon as the request comes in, so its outcome is checked too; before
		// the reply the worker would still be in the transfer rather than in the pause.
		const QJsonArray tries = service.Requests(firstPage);
		return !tries.isEmpty() && tries[0].toObject()["outcome"].toString() == "replied";
	}));
	QElapsedTimer timer;
	timer.start();
	store->StopPageDownload(kLesson);
	// The stop has to wake the worker from its pause instead of sitting it out.
	EXPECT_LT(timer.elapsed(), 500);

	// Stopping a download in flight is as quick.
	service.Admin("POST", "/admin/documents/missing-pages",
		      QJsonObject{{"fileId", kLesson}, {"pages", QJsonArray()}});
	// Replies come three seconds late, so a stop that waited for the transfer to finish would miss
	// the 500 ms limit.
	service.AddRule({{"path_regex", "/documents/pages/.*"}, {"action", "pass"}, {"delay_ms", 3000}});
	store->OpenLocalDocument(kLesson);
	ASSERT_TRUE(WaitFor([&] {
		for (const QJsonValue &request : service.Requests()) {
			const QJsonObject record = request.toObject();
			// A pending page request is one the service has received but not yet answered, which
			// means the worker is in the middle of a transfer.
			if (record["path"].toString().startsWith("/documents/pages/") &&
			    record["outcome"].toString() == "pending")
				return true;
		}
		return false;
	})) << "no page download in flight";
	timer.restart();
	store->StopPageDownload(kLesson);
	EXPECT_LT(timer.elapsed(), 500);
	// Gives events still on their way time to arrive. The recorder was not cleared, so the two
	// checks below cover both stops.
	WaitFor([] { return false; }, 200);
	EXPECT_EQ(Count("OnDownloadProcess"), 0);
	EXPECT_EQ(Count("OnLoadDocument"), 0);
}

TEST_F(DocumentListTest, CutImageDownloadLeavesNoPageBehind)
{
	const std::string url = service.ApiUrl("/documents/pages/demo-ppt-welcome/demo-ppt-welcome_0000.jpeg");
	const std::string path = (files.path() + "/page.jpeg").toStdString();
	service.AddRule({{"path_regex", "/documents/pages/.*"}, {"action", "truncate"},
			 {"content_type", "image/jpeg"}, {"body", QString(4000, 'x')}, {"times", 1}});
	// Nobody triggers this stop, so the false result below comes from the cut transfer.
	WorkerStop stop;
	EXPECT_FALSE(DownloadFileIfMissing(url, path, stop));
	// Neither name may remain. A cut file under the final name would count as present, and the
	// next call would not fetch it again.
	EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
	EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));

	EXPECT_TRUE(DownloadFileIfMissing(url, path, stop));
	QFile page(QString::fromStdString(path));
	ASSERT_TRUE(page.open(QIODevice::ReadOnly));
	// FF D8 opens every JPEG, while the cut body was made of "x", so this tells the real image
	// from the remains of the first try.
	EXPECT_TRUE(page.readAll().startsWith("\xFF\xD8")) << "a whole JPEG";
}

TEST_F(DocumentListTest, RoomOpensTheWhiteboardKnownAndUnknownDocuments)
{
	OpenFromRoom(0, 2, 1);
	ASSERT_TRUE(WaitForAnnouncement());
	// Id 0 is the whiteboard: it is announced without any file fields, and no list is requested
	// for it.
	EXPECT_EQ(LastAnnouncement(), "{\"autoId\": 0, \"pageId\": 2, \"stepId\": 1, \"master\": false}");
	EXPECT_TRUE(store->Documents().empty());
	EXPECT_EQ(Requests("/api/channel/").size(), 0);

	// Unknown: the list is asked for, then the document opened.
	OpenFromRoom(AutoIdOf(kWelcome), 2, 1);
	// The whiteboard's announcement was the first, so this one is the second.
	ASSERT_TRUE(WaitForAnnouncement(2));
	EXPECT_TRUE(LastAnnouncement().startsWith(
	    QString("{\"autoId\": %1, \"pageId\": 2, \"stepId\": 1, \"master\": false, \"fileId\": "
		    "\"demo-ppt-welcome\"")
		.arg(AutoIdOf(kWelcome))));
	EXPECT_EQ(Requests("/api/channel/").size(), 1);

	// Known: opened at once, thumbnails only.
	OpenFromRoom(AutoIdOf(kLesson), 4, 3);
	ASSERT_TRUE(WaitForAnnouncement(3));
	EXPECT_TRUE(LastAnnouncement().contains("\"pageId\": 4, \"stepId\": 3, \"master\": false"));
	// The list fetched for the welcome document brought the lesson along, so no second list
	// request is needed.
	EXPECT_EQ(Requests("/api/channel/").size(), 1);
	// Five files for five pages; with full images there would be ten.
	EXPECT_EQ(Files(DataPath("image/demo-ppt-lesson")).size(), 5);
}

TEST_F(DocumentListTest, NamesFromTheServiceStayInTheirFolder)
{
	QJsonArray images = PageUrls(kWelcome, 1, false);
	// The text after the last slash of this address is ".hidden.jpeg", a name that must not be
	// used for the file.
	QJsonArray thumbnails{QString::fromStdString(service.ApiUrl(
	    "/documents/pages/demo-ppt-welcome/demo-ppt-welcome_0000_s.jpeg?n=/.hidden.jpeg"))};
	// Joined to the image folder as it stands, this id would lead to "escape" directly under the
	// data root.
	ListReplyOnce({QJsonObject{{"autoId", 9001}, {"id", "../../escape"}, {"name", "x.pdf"},
				   {"totalPage", 1}, {"type", "common"}, {"status", "normal"},
				   {"images", images}, {"smallImages", thumbnails}}});
	LoadList();
	store->OpenLocalDocument("../../escape");
	ASSERT_TRUE(WaitForAnnouncement());
	const QString folder = QString::fromStdString(DocumentFolderName("../../escape"));
	// Searches the whole data root, so a file that got out of the image folder would be listed.
	// The ordinary image name is kept, while the hidden one is replaced by a name built from the
	// folder and page number.
	EXPECT_EQ(Files(roots->dataRoot()),
		  QStringList({"korvolive-studio/image/" + folder + "/demo-ppt-welcome_0000.jpeg",
			       "korvolive-studio/image/" + folder + "/" + folder + "_0000_s.jpeg"}));
}

// Ids in any script and of any length get their pages, in the folder the document source
// reads (DocumentFolder.h): a 300-character id made the folder's name too long before.
TEST_F(DocumentListTest, IdsOfAnyTextGetTheirPages)
{
	// One id has non-Latin letters and a space; the other is longer than the 255 bytes many file
	// systems allow for a single name.
	const QString ids[] = {QString::fromUtf8("课件-第一章 分数"), QString(300, QChar('d'))};
	QJsonArray documents;
	int autoId = 9100;
	for (const QString &id : ids) {
		// The address ends in "/x", which is no image name, so the thumbnail's name has to come
		// from DocumentPageFileName.
		QJsonArray thumbnails{QString::fromStdString(service.ApiUrl(
		    "/documents/pages/demo-ppt-welcome/demo-ppt-welcome_0000_s.jpeg?n=/x"))};
		documents.append(QJsonObject{{"autoId", ++autoId}, {"id", id}, {"name", "x.pdf"},
					     {"totalPage", 1}, {"type", "common"},
					     {"status", "normal"},
					     {"images", PageUrls(kWelcome, 1, false)},
					     {"smallImages", thumbnails}});
	}
	// Both documents go into one reply, because the rule serves a single list request.
	ListReplyOnce(documents);
	LoadList();
	int announced = 0;
	for (const QString &id : ids) {
		SCOPED_TRACE(id.left(20).toStdString());
		store->OpenLocalDocument(id.toStdString());
		// Announcements add up across the loop: 1 after the first id, 2 after the second.
		ASSERT_TRUE(WaitForAnnouncement(++announced));
		const std::string name = DocumentFolderName(id.toStdString());
		const QString folder = DataPath("image/" + QString::fromStdString(name));
		EXPECT_EQ(Files(folder),
			  QStringList({"demo-ppt-welcome_0000.jpeg",
				       QString::fromStdString(DocumentPageFileName(id.toStdString(),
										  0, true))}));
	}
}

// A page folder that cannot be made is reported as a page that cannot be downloaded, so
// the manager shows the document cannot be opened; before, only an information line said so.
TEST_F(DocumentListTest, AFolderThatCannotBeMadeIsReported)
{
	LoadList();
	QDir().mkpath(DataPath(""));
	// An ordinary file takes the name of the image folder, so no document folder can be created
	// below it.
	QFile blocker(DataPath("image"));
	ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
	blocker.close();
	store->OpenLocalDocument(kLesson);
	ASSERT_TRUE(WaitFor([&] { return Count("OnDownloadProcess") >= 1; }));
	// Exactly one event: the failure is reported once for the document, not once for each of its
	// five pages.
	EXPECT_EQ(Sequence({"OnDownloadProcess"}),
		  QStringList({QString("OnDownloadProcess s:%1 i:-1 i:5").arg(kLesson)}));
	EXPECT_EQ(Count("OnLoadDocument"), 0);
	EXPECT_FALSE(store->FindDocument(kLesson)->IsPageDownloadRunning());
}

} // namespace
