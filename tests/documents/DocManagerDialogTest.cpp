#include "BasicTips.h"
#include "DocManagerDialog.h"
#include "DocRowRecord.h"
#include "DocumentFile.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "FileDialogPick.h"
#include "LogCapture.h"
#include "PointerDrag.h"
#include "QStringPrinter.h"
#include "RoomFixture.h"
#include "ShownText.h"
#include "ToolTipWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <enginekit/EngineHelpers.h>

#include <memory>

namespace
{

// Counts the document lists taken, and nothing more.
class ListsTaken : public QObject
{
	Q_OBJECT

public:
	int taken = 0;

public slots:
	void OnUpdateListComplete(int code, QString)
	{
		if (code == 0)
			++taken;
	}
};

// The document manager on the room client of the demo room "c100002" (its teacher, signed
// in; the room started, so its document store follows the local service).
class DocManagerDialogTest : public RoomSocketFixture
{
protected:
	void SetUp() override
	{
		RoomSocketFixture::SetUp();
		if (HasFatalFailure())
			return;
		service.Admin("POST", "/admin/documents/settings",
			      QJsonObject{{"convert_delay_ms", 0}});
	}
	void TearDown() override
	{
		dialog.reset();
		DocManagerDialog::SetConversionTimeoutMs(15 * 60 * 1000);
		RoomSocketFixture::TearDown();
	}
	// The class of live scene 2 with animated slides, as the sign-in may say.
	void SignInToASlideClass()
	{
		std::string message;
		QJsonObject changes{{"liveScene", "ppt"},
				    {"pptAnimationEnabled", "Y"},
				    {"chatDomain", "127.0.0.1:" + QString::number(service.Port("room"))},
				    {"chatApiDomain", QString::fromStdString(service.ApiHost())}};
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(changes)), message), 0) << message;
	}
	void StartRoom()
	{
		ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
		room->InitRoom(nullptr, nullptr);
		ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > 0; }, 10000));
	}
	void OpenDialog()
	{
		// The list the dialog asks for when it opens.
		const int lists = Count("OnUpdateListComplete");
		dialog = std::make_unique<DocManagerDialog>(nullptr);
		dialog->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
		ASSERT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") > lists; }, 10000));
	}

	QString WriteFile(const QString &name, const QByteArray &content) const
	{
		const QString path = files.path() + "/" + name;
		QFile file(path);
		EXPECT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(content);
		return path;
	}
	QString WritePdf(const QString &name, int pages = 2) const
	{
		QByteArray pdf = "%PDF-1.4\n";
		for (int page = 0; page < pages; page++)
			pdf += QByteArray::number(page + 3) + " 0 obj << /Type /Page >> endobj\n";
		return WriteFile(name, pdf + "% " + name.toUtf8() + "\n%%EOF\n");
	}
	static QString FileId(const QString &path, const char *type = "common")
	{
		return QString::fromStdString(GetFileMd5(path.toStdString(), true)) + "100002" + type;
	}
	void Drop(const QStringList &paths)
	{
		EXPECT_TRUE(DropLocalFiles(dialog.get(), paths, QPoint(dialog->width() / 2, 200)));
	}

	const DocRowRecord *Row(const QString &fileId) const { return dialog->Row(fileId); }
	// The document's row is in the table, with its widgets.
	bool Shown(const QString &fileId) const
	{
		const DocRowRecord *row = Row(fileId);
		return row && row->HasWidgets();
	}
	// The row's cell of that column, scrolled into view so that it has its widgets; null
	// when the row never shows.
	QWidget *Cell(const QString &fileId, int column)
	{
		if (!WaitFor([&] { return Row(fileId) != nullptr; }))
			return nullptr;
		QTableView *table = dialog->Table();
		const QModelIndex index =
		    table->model()->index(dialog->Model()->RowOf(Row(fileId)), column);
		table->scrollTo(index);
		return WaitFor([&] { return Shown(fileId); }) ? table->indexWidget(index) : nullptr;
	}
	QString Status(const QString &fileId) const
	{
		const DocRowRecord *row = Row(fileId);
		return row ? row->StatusText() : QStringLiteral("<no row>");
	}
	bool WaitStatus(const QString &fileId, const QString &text, int timeoutMs = 20000)
	{
		// With the row in the table, its widgets showing it.
		return WaitFor([&] { return Status(fileId) == text && Shown(fileId); }, timeoutMs);
	}
	// The buttons the row offers now: "apply", "retry", "delete", "-" for a disabled one.
	QString Offered(const QString &fileId) const
	{
		const DocRowRecord *row = Row(fileId);
		if (!row)
			return "<no row>";
		if (!row->HasWidgets())
			return "<not in view>";
		QStringList offered;
		for (QPushButton *button :
		     {row->applyButton.data(), row->retryButton.data(), row->deleteButton.data()}) {
			if (!button->isHidden())
				offered << (button->isEnabled() ? "" : "-") +
						   button->objectName().remove("Button");
		}
		return offered.join(' ');
	}
	bool WaitForToast(const QString &text)
	{
		return WaitFor(
		    [&] {
			    for (BasicTips *tip : dialog->findChildren<BasicTips *>()) {
				    auto *label = tip->findChild<QLabel *>("tipsLabel");
				    if (label && label->text() == text)
					    return true;
			    }
			    return false;
		    },
		    5000);
	}
	int ListRequests() const { return service.Requests("/api/channel/c100002/file").size(); }

	QTemporaryDir files;
	std::unique_ptr<DocManagerDialog> dialog;
};

TEST_F(DocManagerDialogTest, TheTableShowsTheChannelsDocumentsAndRefreshesAtMostOnceInFiveSeconds)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	EXPECT_EQ(dialog->windowTitle(), "Documents");
	QTableView *table = dialog->Table();
	EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), "File name");
	EXPECT_EQ(table->model()->headerData(2, Qt::Horizontal).toString(), "Actions");
	ASSERT_EQ(table->model()->rowCount(), 1);
	EXPECT_EQ(Status("demo-topclass-lesson"), "Ready");
	EXPECT_EQ(Offered("demo-topclass-lesson"), "apply delete");
	EXPECT_FALSE(dialog->findChild<QCheckBox *>("animationBtn")->isVisible());
	EXPECT_TRUE(WaitForToast("The document list is up to date."));

	// The first refresh right after the list came back is sent; the next ones wait.
	const int before = ListRequests();
	auto *refresh = dialog->findChild<QPushButton *>("refreshButton");
	refresh->click();
	refresh->click();
	ASSERT_TRUE(WaitFor([&] { return ListRequests() == before + 1; }));
	refresh->click();
	EXPECT_TRUE(WaitFor([&] { return Count("OnUpdateListComplete") >= 3; }));
	EXPECT_EQ(ListRequests(), before + 1);

	// A document added at the service comes in with the next list, converting or done.
	const QString longName = QString(300, QChar(0x6587)) + ".pdf";
	service.Admin("POST", "/admin/documents/settings", QJsonObject{{"convert_delay_ms", 600000}});
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", "c100002"}, {"fileId", "later"}, {"name", longName},
				  {"status", "waitConvert"}});
	room->RequestDocumentList(-1, -1, -1);
	ASSERT_TRUE(WaitFor([&] { return Shown("later"); }));
	EXPECT_EQ(Status("later"), "Converting");
	EXPECT_EQ(Offered("later"), "delete");
	EXPECT_EQ(table->model()->rowCount(), 2);
	// A long name is shortened in the middle, and whole in its tooltip.
	auto *name = table->indexWidget(table->model()->index(0, 0))->findChild<QLabel *>("docLabel");
	ASSERT_NE(name, nullptr);
	EXPECT_LT(name->text().size(), 300);
	EXPECT_TRUE(name->text().endsWith(".pdf"));
	EXPECT_EQ(name->toolTip(), longName);

	// A document deleted at the service leaves with the next list.
	service.Admin("DELETE", "/admin/documents/demo-topclass-lesson");
	room->RequestDocumentList(-1, -1, -1);
	EXPECT_TRUE(WaitFor([&] { return Row("demo-topclass-lesson") == nullptr; }));
	EXPECT_EQ(table->model()->rowCount(), 1);
}

// A channel of ten thousand documents: the list is taken, the manager opens, and ten
// thousand more arrive while it shows, all without holding up the window; the table makes
// widgets only for the rows in view, and every document is there to scroll to.
TEST_F(DocManagerDialogTest, TenThousandDocumentsHoldUpNothing)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	// The test's recorder of every event would hear each document and the whole reply:
	// what it costs is the test's, not the window's. A counter of lists stands in.
	for (const char *event : {"OnAddDocument", "OnUpdateListComplete"})
		EngineEventObserve::Instance()->Unsubscribe(event, recorder.get());
	ListsTaken lists;
	EngineEventObserve::Instance()->Subscribe("OnUpdateListComplete", &lists);
	auto addAtService = [&](const char *fileId, const char *name) {
		service.Admin("POST", "/admin/documents",
			      QJsonObject{{"channelId", "c100002"}, {"fileId", fileId}, {"name", name},
					  {"pages", 3}, {"count", 10000}});
	};
	// Until the step's work is done, or a minute has gone.
	auto stallUntil = [&](const std::function<void()> &start, const std::function<bool()> &done) {
		QElapsedTimer clock;
		clock.start();
		int steps = 0;
		return LongestHoldUpWhile(
		    [&] {
			    if (steps++ == 0)
				    start();
			    return !done() && clock.elapsed() < 60000;
		    },
		    20);
	};

	addAtService("first", "Lesson.pdf");
	const int before = lists.taken;
	const HoldUp listStall = stallUntil([&] { room->RequestDocumentList(-1, -1, -1); },
					    [&] { return lists.taken > before; });
	EXPECT_TRUE(listStall.Small()) << listStall.Text() << ", taking the list";

	// What the first dialog of the program costs once (its theme's rules, icons and fonts)
	// is paid before: the open measured is the one with ten thousand documents.
	{
		DocManagerDialog first(nullptr);
		first.show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
	}
	// Shown with its first rows at once, and all of them soon after.
	auto topRowShown = [&] {
		const QModelIndex top = dialog->Table()->model()->index(0, 0);
		const DocRowRecord *row = Row(top.data(DocManagerDialog::FileIdRole).toString());
		return dialog->isVisible() && row && row->HasWidgets();
	};
	const HoldUp openStall = stallUntil(
	    [&] {
		    dialog = std::make_unique<DocManagerDialog>(nullptr);
		    dialog->show();
	    },
	    [&] { return topRowShown() && dialog->Table()->model()->rowCount() == 10001; });
	EXPECT_TRUE(openStall.Small()) << openStall.Text() << ", opening the manager";
	QTableView *table = dialog->Table();
	EXPECT_EQ(table->model()->rowCount(), 10001);
	EXPECT_EQ(table->model()->index(0, 0).data(DocManagerDialog::FileIdRole).toString(),
		  "first-9999");
	// Only the rows in view have widgets.
	EXPECT_LT(dialog->findChildren<QStackedWidget *>("operationStack").size(), 30);

	addAtService("more", "Handout.pdf");
	const HoldUp floodStall = stallUntil([&] { room->RequestDocumentList(-1, -1, -1); },
					     [&] { return table->model()->rowCount() == 20001; });
	EXPECT_TRUE(floodStall.Small()) << floodStall.Text() << ", ten thousand documents arriving";
	EXPECT_EQ(table->model()->rowCount(), 20001);

	// The oldest row at the bottom gets its widgets once it is scrolled to.
	ASSERT_TRUE(WaitFor([&] { return Row("demo-topclass-lesson") != nullptr; }));
	EXPECT_FALSE(Row("demo-topclass-lesson")->HasWidgets());
	table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
	ASSERT_TRUE(WaitFor([&] { return Row("demo-topclass-lesson")->HasWidgets(); }));
	EXPECT_EQ(Offered("demo-topclass-lesson"), "apply delete");
	EXPECT_EQ(Status("demo-topclass-lesson"), "Ready");
}

// A document's name is the service's text, not a path and not markup: "/", "<" and "&"
// are part of it, in its cell and in the tooltip of a shortened one.
TEST_F(DocManagerDialogTest, NamesShowAsTheServiceGivesThem)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	QStringList names = {"../../etc/passwd", "<h1>BIG</h1>", "Term 2/Week 3.pdf",
			     "a/b/c <i>it</i>.pdf",
			     "<b>A long name</b> with every figure of the second quarter <i>1</i>.pdf"};
	names += MarkupNames();
	for (int i = 0; i < names.size(); i++)
		service.Admin("POST", "/admin/documents",
			      QJsonObject{{"channelId", "c100002"},
					  {"fileId", QString("named-%1").arg(i)},
					  {"name", names[i]}});
	room->RequestDocumentList(-1, -1, -1);
	for (int i = 0; i < names.size(); i++) {
		const QString fileId = QString("named-%1").arg(i);
		QWidget *cell = Cell(fileId, NameColumn);
		ASSERT_NE(cell, nullptr) << fileId.toStdString();
		auto *label = cell->findChild<QLabel *>("docLabel");
		ASSERT_NE(label, nullptr);
		const QString shown = ShownText(label);
		if (label->toolTip().isEmpty()) {
			EXPECT_EQ(shown, names[i]);
		} else {
			EXPECT_EQ(ShownText(label->toolTip()), names[i]);
			EXPECT_TRUE(shown.startsWith(names[i].left(8))) << shown.toStdString();
			EXPECT_TRUE(shown.endsWith(names[i].right(8))) << shown.toStdString();
		}
	}
	// A conversion state the manager does not know shows the words that came with it.
	const QString words = "<b>queued</b> &amp; waiting";
	dialog->OnTranfromComplete("named-0", 3, words);
	QWidget *status = Cell("named-0", StatusColumn);
	ASSERT_NE(status, nullptr);
	EXPECT_EQ(ShownText(status->findChild<QLabel *>("docStatus")), words);
}

// One name holding "\u0000" (valid JSON) costs neither the list nor its own document: every
// document shows, that name with U+FFFD where the NUL was, and the log says so.
TEST_F(DocManagerDialogTest, ANulCharacterInOneNameLosesNoDocument)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", "c100002"}, {"fileId", "many"}, {"name", "Handout.pdf"},
				  {"count", 2000}});
	const QString odd = QStringLiteral("Week 3") + QChar(0) + QStringLiteral("notes.pdf");
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", "c100002"}, {"fileId", "odd"}, {"name", odd}});
	LogCapture log;
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	QTableView *table = dialog->Table();
	ASSERT_TRUE(WaitFor([&] { return table->model()->rowCount() == 2002; }, 20000))
	    << table->model()->rowCount() << " rows";
	EXPECT_TRUE(WaitForToast("The document list is up to date."));
	EXPECT_TRUE(Row("many-0") && Row("many-1999") && Row("demo-topclass-lesson"));

	QWidget *cell = Cell("odd", NameColumn);
	ASSERT_NE(cell, nullptr);
	EXPECT_EQ(ShownText(cell->findChild<QLabel *>("docLabel")),
		  QStringLiteral("Week 3\uFFFDnotes.pdf"));
	EXPECT_EQ(Status("odd"), "Ready");
	EXPECT_TRUE(log.Contains("held a NUL character"));
	EXPECT_FALSE(log.Contains("not JSON"));
}

TEST_F(DocManagerDialogTest, ADroppedFileIsUploadedConvertedAndAppliedThenTheDialogHides)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	const QString path = WritePdf("Chapter 2.pdf", 3);
	const QString fileId = FileId(path);
	Drop({path});
	EXPECT_TRUE(dialog->IsReadingFiles());
	ASSERT_TRUE(WaitFor([&] { return Shown(fileId); }));
	EXPECT_EQ(dialog->Table()->model()->rowCount(), 2);
	EXPECT_EQ(dialog->Table()->model()->index(0, 0).data(DocManagerDialog::FilePathRole).toString(), path);
	ASSERT_TRUE(WaitStatus(fileId, "Ready"));
	EXPECT_EQ(Offered(fileId), "apply delete");

	Row(fileId)->applyButton->click();
	EXPECT_EQ(dialog->AppliedFileId(), fileId);
	EXPECT_EQ(Offered(fileId), "-apply delete");
	ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }, 20000));
	EXPECT_EQ(Status(fileId), "Pages loaded");
	EXPECT_EQ(Offered(fileId), "apply delete");
	EXPECT_TRUE(dialog->AppliedFileId().isEmpty());
	ASSERT_TRUE(WaitFor([&] { return Count("OnLoadDocument") == 1; }));
	QStringList progress;
	for (const EventRecorder::Call &call : recorder->calls()) {
		if (call.event == "OnDownloadProcess")
			progress << call.args.join(",");
	}
	EXPECT_EQ(progress.size(), 3);
}

// "Keep animations" shows its box, checked or not, in the Dark theme.
TEST_F(DocManagerDialogTest, TheAnimationChoiceShowsItsBoxCheckedOrNot)
{
	ASSERT_NO_FATAL_FAILURE(SignInToASlideClass());
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	auto *animation = dialog->findChild<QCheckBox *>("animationBtn");
	ASSERT_TRUE(animation && animation->isVisible());
	// The pixels of the indicator that stand out from the ground the box is drawn on (the
	// widget's far corner).
	auto standingOut = [&] {
		QStyleOptionButton option;
		option.initFrom(animation);
		const QRect box =
		    animation->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, animation);
		const QImage picture = animation->grab().toImage();
		const QColor ground = picture.pixelColor(picture.width() - 1, 0);
		int count = 0;
		for (int y = box.top(); y <= box.bottom(); ++y)
			for (int x = box.left(); x <= box.right(); ++x) {
				const QColor pixel = picture.pixelColor(x, y);
				count += qAbs(pixel.lightness() - ground.lightness()) > 30;
			}
		return count;
	};
	animation->setChecked(false);
	EXPECT_GE(standingOut(), 30) << "no box while unchecked";
	animation->setChecked(true);
	EXPECT_GE(standingOut(), 30);
}

TEST_F(DocManagerDialogTest, OnlyDocumentsArePickedAndEachFileOnce)
{
	ASSERT_NO_FATAL_FAILURE(SignInToASlideClass());
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	auto *animation = dialog->findChild<QCheckBox *>("animationBtn");
	EXPECT_TRUE(animation->isVisible());

	struct Case {
		QString name;
		QByteArray content;
		const char *toast;
	} cases[] = {
	    {"slides.PPTX", "slides", nullptr},
	    {"notes.pp", "notes", "This kind of file cannot be uploaded. Choose slides, a text "
				  "document, a spreadsheet, a PDF or a picture."},
	    {"README", "readme", "This kind of file cannot be uploaded. Choose slides, a text "
				 "document, a spreadsheet, a PDF or a picture."},
	    {"blank.pdf", "", "The file is empty."},
	    {"it's \"quoted\" %s \\ back.pdf", "%PDF-1.4\n%%EOF\n", nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name.toStdString());
		const QString path = WriteFile(c.name, c.content);
		const int rows = dialog->Table()->model()->rowCount();
		Drop({path});
		if (c.toast) {
			EXPECT_TRUE(WaitForToast(c.toast));
			EXPECT_FALSE(dialog->IsReadingFiles());
			EXPECT_EQ(dialog->Table()->model()->rowCount(), rows);
			continue;
		}
		ASSERT_TRUE(WaitFor([&] { return Shown(FileId(path)); }));
		EXPECT_TRUE(WaitStatus(FileId(path), "Ready"));
	}

	// The same file again is refused; with animations it is another document, and the add
	// button says what animations cost.
	const QString slides = files.path() + "/slides.PPTX";
	Drop({slides});
	EXPECT_TRUE(WaitForToast("This document is already in the list."));
	animation->setChecked(true);
	auto *add = dialog->findChild<QPushButton *>("addButton");
	QEvent enter(QEvent::Enter);
	QApplication::sendEvent(add, &enter);
	auto *tip = dialog->findChild<ToolTipWidget *>();
	ASSERT_NE(tip, nullptr);
	EXPECT_TRUE(tip->isVisible());
	EXPECT_NE(tip->findChild<QLabel *>(), nullptr);
	EXPECT_EQ(tip->findChild<QLabel *>()->text(),
		  "Slides keep their animations; the conversion takes longer.");
	Drop({slides});
	ASSERT_TRUE(WaitFor([&] { return Shown(FileId(slides, "animate")); }));
	auto *badge = dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 0))->findChild<QLabel *>("docType");
	ASSERT_NE(badge, nullptr);
	EXPECT_EQ(badge->text(), "Animated");
	EXPECT_TRUE(WaitFor([&] {
		const QJsonArray tokens = service.Requests("/ali/oss/upload/token");
		return !tokens.isEmpty() && tokens.last()["raw_query"].toString().contains("type=animate");
	}));
}

// The file dialog first shows every kind of file the upload takes, documents and pictures
// alike, as the dialog's tip says; a picture picked there is uploaded.
TEST_F(DocManagerDialogTest, TheAddButtonPicksDocumentsAndPicturesWithAFileDialog)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	const QString picked = files.filePath("photo.png");
	QImage photo(64, 36, QImage::Format_RGB32);
	photo.fill(Qt::darkCyan);
	ASSERT_TRUE(photo.save(picked));
	QStringList filters;
	PickInNextFileDialog(picked, &filters);
	dialog->findChild<QPushButton *>("addButton")->click();
	ASSERT_EQ(filters.size(), 3);
	EXPECT_EQ(filters[0],
		  "Documents and Pictures (*.ppt *.pptx *.doc *.docx *.pdf *.xls *.xlsx "
		  "*.png *.bmp *.webp *.tiff *.tif *.jpeg *.jpg)");
	EXPECT_EQ(filters[1], "Documents (*.ppt *.pptx *.doc *.docx *.pdf *.xls *.xlsx)");
	EXPECT_EQ(filters[2], "Image Files(*.png *.bmp *.webp *.tiff *.tif *.jpeg *.jpg)");
	// Every kind the tip names shows at first.
	const QString tip = dialog->findChild<QLabel *>("docTips")->text();
	QRegularExpressionMatchIterator kinds =
	    QRegularExpression("\\b[A-Z]{3,4}\\b").globalMatch(tip);
	int named = 0;
	while (kinds.hasNext()) {
		const QString kind = kinds.next().captured(0).toLower();
		EXPECT_TRUE(filters[0].contains("*." + kind + " ") ||
			    filters[0].contains("*." + kind + ")"))
		    << kind.toStdString();
		++named;
	}
	EXPECT_GE(named, 10) << tip.toStdString();
	EXPECT_TRUE(WaitFor([&] { return Shown(FileId(picked)); }));
}

TEST_F(DocManagerDialogTest, AFileIsReadOffTheWindowsThread)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	// A large file that is never uploaded: the service refuses the token.
	service.AddRule({{"path", "/ali/oss/upload/token"},
			 {"json", QJsonObject{{"status", "fail"}, {"message", "quota"}}}});
	const QString path = files.path() + "/large.pdf";
	QFile large(path);
	ASSERT_TRUE(large.open(QIODevice::WriteOnly));
	ASSERT_TRUE(large.resize(qint64(320) << 20));
	large.close();
	const QString fileId = FileId(path);

	int ticks = 0;
	QTimer tick;
	QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
	tick.start(10);
	dialog->AddDocumentFile(path);
	auto *add = dialog->findChild<QPushButton *>("addButton");
	EXPECT_TRUE(dialog->IsReadingFiles());
	EXPECT_FALSE(add->isEnabled());
	EXPECT_EQ(add->text(), "Reading file…");
	ASSERT_TRUE(WaitFor([&] { return Shown(fileId); }, 60000));
	// The window went on with its work while the file was read.
	EXPECT_GT(ticks, 3);
	EXPECT_TRUE(add->isEnabled());
	EXPECT_EQ(add->text(), "Upload document");
	EXPECT_TRUE(WaitStatus(fileId, "Upload failed"));
	EXPECT_EQ(Offered(fileId), "retry delete");

	// A dialog closed while it reads a file goes at once.
	dialog->AddDocumentFile(path);
	ASSERT_TRUE(dialog->IsReadingFiles());
	dialog.reset();
}

TEST_F(DocManagerDialogTest, FailedUploadsConversionsAndPagesOfferRetry)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());

	// The token is refused once.
	service.AddRule({{"path", "/ali/oss/upload/token"},
			 {"json", QJsonObject{{"status", "fail"}, {"message", "busy"}}},
			 {"times", 1}});
	const QString first = WritePdf("first.pdf");
	dialog->AddDocumentFile(first);
	ASSERT_TRUE(WaitStatus(FileId(first), "Upload failed"));
	EXPECT_EQ(Row(FileId(first))->statusIcon->property("style").toString(), "FAILED");
	Row(FileId(first))->retryButton->click();
	EXPECT_TRUE(WaitStatus(FileId(first), "Ready"));
	EXPECT_EQ(Row(FileId(first))->statusIcon->property("style").toString(), "Succeed");

	// The conversion fails, then succeeds when the file is tried again.
	service.Admin("POST", "/admin/documents/settings", QJsonObject{{"conversion", "failConvert"}});
	const QString second = WritePdf("second.pdf");
	dialog->AddDocumentFile(second);
	ASSERT_TRUE(WaitStatus(FileId(second), "Conversion failed"));
	EXPECT_EQ(Offered(FileId(second)), "retry delete");
	service.Admin("POST", "/admin/documents/settings", QJsonObject{{"conversion", "normal"}});
	Row(FileId(second))->retryButton->click();
	EXPECT_TRUE(WaitStatus(FileId(second), "Ready"));

	// A page image that cannot be fetched: the row says so, and Retry fetches the pages.
	service.Admin("POST", "/admin/documents/missing-pages",
		      QJsonObject{{"fileId", FileId(second)}, {"pages", QJsonArray{1}}});
	Row(FileId(second))->applyButton->click();
	ASSERT_TRUE(WaitStatus(FileId(second), "Pages could not be loaded", 30000));
	EXPECT_EQ(Offered(FileId(second)), "retry delete");
	EXPECT_TRUE(dialog->isVisible());
	service.Admin("POST", "/admin/documents/missing-pages",
		      QJsonObject{{"fileId", FileId(second)}, {"pages", QJsonArray{}}});
	Row(FileId(second))->retryButton->click();
	ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }, 20000));
	EXPECT_EQ(Status(FileId(second)), "Pages loaded");
}

TEST_F(DocManagerDialogTest, AnUploadCutOffMidWayGoesOnFromWhereItStopped)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	// Three parts of 1 MiB; the second is cut off until the line is back.
	const QString path = WriteFile("long.pdf", "%PDF-1.4\n" + QByteArray(3 << 20, 'x'));
	service.AddRule({{"listener", "storage"}, {"path_regex", ".*"}, {"method", "PUT"},
			 {"query", QJsonObject{{"partNumber", "2"}}}, {"action", "reset"}});
	dialog->AddDocumentFile(path);
	const QString fileId = FileId(path);
	ASSERT_TRUE(WaitStatus(fileId, "Upload failed", 30000));
	EXPECT_EQ(Offered(fileId), "retry delete");

	service.ClearRules();
	service.Admin("DELETE", "/admin/requests");
	Row(fileId)->retryButton->click();
	ASSERT_TRUE(WaitStatus(fileId, "Ready", 30000));
	QStringList parts;
	for (const QJsonValue &record :
	     service.Admin("GET", "/admin/requests?listener=storage&path_prefix=/").toArray()) {
		for (const QJsonValue &pair : record["query"].toArray()) {
			if (pair[0] == "partNumber" && record["status"].toInt() == 200)
				parts << pair[1].toString();
		}
	}
	EXPECT_FALSE(parts.contains("1")) << parts.join(',').toStdString();
	EXPECT_TRUE(parts.contains("2")) << parts.join(',').toStdString();
}

TEST_F(DocManagerDialogTest, AConversionThatDoesNotEndOffersRetry)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	DocManagerDialog::SetConversionTimeoutMs(1500);
	service.Admin("POST", "/admin/documents/settings", QJsonObject{{"convert_delay_ms", 600000}});
	const QString path = WritePdf("slow.pdf");
	dialog->AddDocumentFile(path);
	const QString fileId = FileId(path);
	ASSERT_TRUE(WaitStatus(fileId, "Converting"));
	EXPECT_EQ(Offered(fileId), "delete");
	ASSERT_TRUE(WaitStatus(fileId, "Conversion is taking too long", 15000));
	EXPECT_EQ(Offered(fileId), "retry delete");

	service.Admin("POST", "/admin/documents/convert",
		      QJsonObject{{"fileId", fileId}, {"result", "normal"}, {"now", true}});
	Row(fileId)->retryButton->click();
	EXPECT_TRUE(WaitStatus(fileId, "Ready"));
}

TEST_F(DocManagerDialogTest, DeletingAsksInPlaceAndTheRowGoesWhenTheServiceAgrees)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	const QString fileId = "demo-topclass-lesson";
	const DocRowRecord *row = Row(fileId);
	ASSERT_NE(row, nullptr);
	row->deleteButton->click();
	EXPECT_EQ(row->operationStack->currentWidget(), row->operationPage1);
	row->cancelButton->click();
	EXPECT_EQ(row->operationStack->currentWidget(), row->operationPage0);

	// The service refuses once: the row stays and may be deleted again.
	service.AddRule({{"path_regex", "/api/channel/c100002/file/.*"},
			 {"method", "DELETE"},
			 {"json", QJsonObject{{"status", "fail"}, {"message", "locked"}}},
			 {"times", 1}});
	row->deleteButton->click();
	row->confirmButton->click();
	EXPECT_FALSE(row->deleteButton->isEnabled());
	EXPECT_TRUE(WaitForToast("The document could not be deleted. Try again later."));
	EXPECT_TRUE(row->deleteButton->isEnabled());

	row->deleteButton->click();
	row->confirmButton->click();
	ASSERT_TRUE(WaitFor([&] { return Row(fileId) == nullptr; }));
	QTableView *table = dialog->Table();
	ASSERT_EQ(table->model()->rowCount(), 1);
	QLabel *empty = nullptr;
	ASSERT_TRUE(WaitFor([&] {
		empty = qobject_cast<QLabel *>(table->indexWidget(table->model()->index(0, 0)));
		return empty != nullptr;
	}));
	EXPECT_EQ(empty->text(), "No files yet");
	EXPECT_EQ(table->columnSpan(0, 0), 3);
}

TEST_F(DocManagerDialogTest, ApplyingADocumentWithoutPagesEndsWithItsAnnouncement)
{
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", "c100002"}, {"fileId", "no-pages"},
				  {"name", "Cover.pdf"}, {"pages", 0}});
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	ASSERT_NE(Row("no-pages"), nullptr);
	Row("no-pages")->applyButton->click();
	ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }, 10000));
	EXPECT_EQ(Status("no-pages"), "Pages loaded");
	EXPECT_EQ(Count("OnDownloadProcess"), 0);
}

TEST_F(DocManagerDialogTest, ApplyingASecondDocumentStopsTheFirst)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", "c100002"}, {"fileId", "second"}, {"name", "B.pdf"},
				  {"pages", 2}});
	// The first document's pages come slowly.
	service.AddRule({{"path_regex", "/documents/pages/demo-topclass-lesson/.*"},
			 {"action", "pass"},
			 {"delay_ms", 3000}});
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	ASSERT_TRUE(WaitFor([&] { return Shown("second"); }));
	Row("demo-topclass-lesson")->applyButton->click();
	EXPECT_FALSE(Row("demo-topclass-lesson")->applyButton->isEnabled());
	std::shared_ptr<DocumentFile> first;
	ASSERT_TRUE(WaitFor([&] {
		first = room->FindDocument("demo-topclass-lesson");
		return first && first->IsPageDownloadRunning();
	})) << "the first document's pages are not being fetched";
	Row("second")->applyButton->click();
	EXPECT_EQ(dialog->AppliedFileId(), "second");
	EXPECT_EQ(Status("demo-topclass-lesson"), "Ready");
	EXPECT_TRUE(Row("demo-topclass-lesson")->applyButton->isEnabled());
	// The first document's page download has ended (its worker joined), not only its row.
	EXPECT_FALSE(first->IsPageDownloadRunning());
	ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); }, 15000));
	EXPECT_EQ(Status("second"), "Pages loaded");
}

TEST_F(DocManagerDialogTest, ProgressOfUnknownFilesAndOddNumbersChangesNothing)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom());
	ASSERT_NO_FATAL_FAILURE(OpenDialog());
	const QString id = "demo-topclass-lesson";
	dialog->OnUploadProcess(id, 5, 0);
	EXPECT_EQ(Status(id), "Ready");
	dialog->OnDownloadProcess(id, 6, 5);
	EXPECT_EQ(Status(id), "Ready");
	dialog->OnUploadProcess("unknown", 1, 2);
	dialog->OnTranfromComplete("unknown", 8, "");
	EXPECT_EQ(dialog->Table()->model()->rowCount(), 1);

	dialog->OnUploadProcess(id, 100, 100);
	EXPECT_EQ(Status(id), "Uploading 100%");
	EXPECT_EQ(Offered(id), "-apply -delete");
	dialog->OnUploadProcess(id, 150, 100);
	EXPECT_EQ(Status(id), "Uploading");
	dialog->OnDownloadProcess(id, 1, 3);
	EXPECT_EQ(Status(id), "Loading pages 33%");
	EXPECT_EQ(Offered(id), "-apply delete");
	dialog->OnDownloadProcess(id, -1, 3);
	EXPECT_EQ(Status(id), "Pages could not be loaded");
	dialog->OnTranfromComplete(id, 3, "still queued");
	EXPECT_EQ(Status(id), "still queued");
}

} // namespace

#include "DocManagerDialogTest.moc"
