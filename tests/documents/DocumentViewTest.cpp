#include "BasicMsgBox.h"
#include "QStringPrinter.h"
#include "BasicTips.h"
#include "DocumentPageList.h"
#include "PageThumbnailDelegate.h"
#include "ShownText.h"
#include "DocumentViewFixture.h"
#include "DocumentViewWidget.h"
#include "EngineEventObserve.h"
#include "FullScreenWidget.h"
#include "WebTestSupport.h"
#include "OBSApp.h"
#include "WebViewWidget.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <enginekit/testing/EngineProbe.h>

#include <algorithm>
#include <numeric>

namespace
{

// Records the texts a widget's style draws, with where: what a reader sees of a tab's name
// once the tab bar and its style have shortened it.
class DrawnTexts : public QProxyStyle
{
public:
	void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
			  bool enabled, const QString &text,
			  QPalette::ColorRole textRole) const override
	{
		drawn.append({rect, text});
		QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
	}

	mutable QVector<QPair<QRect, QString>> drawn;
};

class DocumentViewTest : public DocumentViewFixture
{
protected:
	// The view laid out at that width, and the names its tabs draw, from the first.
	QStringList TabTextsDrawn(int width)
	{
		view->resize(width, 640);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
		QCoreApplication::processEvents();
		QTabBar *tabs = Tabs();
		if (!drawnTexts) {
			drawnTexts = new DrawnTexts;
			drawnTexts->setParent(tabs);
			tabs->setStyle(drawnTexts);
		}
		drawnTexts->drawn.clear();
		tabs->repaint();

		QStringList texts;
		for (int i = 0; i < tabs->count(); i++) {
			QString text = QStringLiteral("<nothing drawn>");
			for (const auto &item : drawnTexts->drawn)
				if (tabs->tabRect(i).contains(item.first.center()))
					text = item.second;
			texts << text.replace(QLatin1String("&&"), QLatin1String("&"));
		}
		return texts;
	}
	// Opens a document of each name, each in a new tab after the current one.
	void OpenDocuments(const QStringList &names)
	{
		for (const QString &name : names) {
			const int before = Tabs()->count();
			EngineEventObserve::Instance()->PostLoadDocument(
			    Announcement(DemoAutoId() + 100 + before, "more", name, 3)
				.toStdString());
			ASSERT_TRUE(WaitFor([&] { return Tabs()->count() == before + 1; }));
		}
	}

	DrawnTexts *drawnTexts = nullptr;

	template <typename T> T *Child(const char *name) const
	{
		T *child = view->findChild<T *>(QString::fromLatin1(name));
		EXPECT_NE(child, nullptr) << name;
		return child;
	}
	QTabBar *Tabs() const { return Child<QTabBar>("tabDocBarRudorEruza"); }
	QListWidget *Pages() const { return Child<QListWidget>("previewDocList"); }
	QLineEdit *PageField() const { return Child<QLineEdit>("pageInfoEdit"); }
	QString PicturePath(int row) const
	{
		return static_cast<DocumentPageList *>(Pages())->PicturePath(row);
	}
	// How many page pictures the strip has read.
	int PicturesRead() const
	{
		return static_cast<DocumentPageList *>(Pages())->Thumbnails()->PicturesRead();
	}
	void TypePage(const QString &text)
	{
		QLineEdit *field = PageField();
		QTest::mouseClick(field, Qt::LeftButton);
		ASSERT_TRUE(field->hasFocus() || !field->isEnabled());
		QTest::keyClicks(field, text);
		QTest::keyClick(field, Qt::Key_Return);
	}
	static QString Announcement(int autoId, const QString &fileId, const QString &name, int pages)
	{
		return QString::fromUtf8(QJsonDocument(QJsonObject{{"autoId", autoId},
								   {"pageId", 0},
								   {"stepId", 0},
								   {"master", true},
								   {"fileId", fileId},
								   {"fileName", name},
								   {"totalPages", pages}})
					     .toJson(QJsonDocument::Compact));
	}
};

TEST_F(DocumentViewTest, AFreshViewShowsTheWhiteboardAndHoldsItsMessagesUntilThePageHasLoaded)
{
	// The page answers late, so the view is seen while it waits.
	service.AddRule({{"path", "/resp/ppt-h5/latest/page/pptForClient.html"},
			 {"action", "pass"},
			 {"delay_ms", 1500},
			 {"times", 1}});
	ASSERT_NO_FATAL_FAILURE(OpenView(false));
	EngineEventObserve::Instance()->PostClientLogin();
	ASSERT_FALSE(view->IsWebPageShown());

	ASSERT_EQ(Tabs()->count(), 1);
	EXPECT_EQ(Tabs()->tabText(0), "Whiteboard");
	EXPECT_EQ(Pages()->count(), 50);
	EXPECT_EQ(PicturePath(0), "");
	EXPECT_EQ(PicturePath(49), "");
	EXPECT_EQ(PageField()->text(), "1/50");
	EXPECT_FALSE(Child<QWidget>("controlWidget")->isVisible());
	const QStringList held = view->PendingMessages();
	ASSERT_EQ(held.size(), 2);
	EXPECT_EQ(held[0], "{\"slideEvent\": \"changePPT\", \"autoId\": 0, \"index\": 0, \"step\": "
			   "0, \"docType\": 1, \"toSend\": false}");
	EXPECT_TRUE(held[1].startsWith("{\"slideEvent\": \"changeUserMsg\", \"type\": \"teacher\""));

	ASSERT_TRUE(WaitLoaded());
	EXPECT_TRUE(Child<QWidget>("controlWidget")->isVisible());
	EXPECT_TRUE(view->PendingMessages().isEmpty());
	ASSERT_TRUE(WaitFor([&] { return PageReceived().size() >= 2; }));
	EXPECT_EQ(PageReceived().mid(0, 2), held);
	EXPECT_TRUE(WaitPageState([](const QJsonObject &state) {
		return state["nick"].toString() == "Teacher B" && state["autoId"].toInt() == 0;
	}));
}

TEST_F(DocumentViewTest, TypingAPageSelectsItAndTellsThePage)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	ASSERT_NO_FATAL_FAILURE(TypePage("3"));
	EXPECT_EQ(Pages()->currentRow(), 2);
	EXPECT_EQ(PageField()->text(), "3/50");
	EXPECT_FALSE(PageField()->hasFocus());
	ASSERT_TRUE(WaitPageReceived({"\"changeSlide\"", "\"index\": 2,", "\"toSend\": true"}));
	EXPECT_TRUE(WaitPageState([](const QJsonObject &state) { return state["pageId"] == 2; }));
	// The page is asked what it shows half a second later.
	EXPECT_TRUE(WaitForPageTexts(service, "player", "call", 1));

	struct Case {
		const char *typed;
		int row;
	} cases[] = {{"0", 0}, {"999", 49}, {"12", 11}, {"", 11}};
	for (const Case &c : cases) {
		ASSERT_NO_FATAL_FAILURE(TypePage(c.typed));
		// An empty field is not taken: the page stays, and leaving the field shows it again.
		PageField()->clearFocus();
		EXPECT_EQ(Pages()->currentRow(), c.row) << '"' << c.typed << '"';
		EXPECT_EQ(PageField()->text(), QString("%1/50").arg(c.row + 1)) << c.typed;
	}
}

TEST_F(DocumentViewTest, AUserWithoutTheRightCannotTypeAPage)
{
	room->GetLocalUser()->SetUserType("guest");
	ASSERT_NO_FATAL_FAILURE(OpenView());
	EngineEventObserve::Instance()->PostLocalDrawAccess(1);
	EXPECT_FALSE(PageField()->isEnabled());
	EXPECT_FALSE(Tabs()->isVisible());
	EXPECT_TRUE(Child<QLabel>("docLabel")->isVisible());
	EXPECT_EQ(Child<QLabel>("docLabel")->text(), "Whiteboard");
	PageField()->setText("7");
	view->OnEditPage();
	EXPECT_EQ(Pages()->currentRow(), 0);

	// The speaker's right lets the user page again.
	EngineEventObserve::Instance()->PostLocalMasterAccess(3);
	EXPECT_TRUE(PageField()->isEnabled());
	EXPECT_TRUE(Tabs()->isVisible());
	PageField()->setText("7");
	view->OnEditPage();
	EXPECT_EQ(Pages()->currentRow(), 6);
	ASSERT_TRUE(WaitPageReceived({"allowToControlPPTOrPaint", "\"canEditPaint\": true"}));
	ASSERT_TRUE(WaitPageReceived({"allowToControlPPTOrPaint", "\"speaker\": true"}));
}

TEST_F(DocumentViewTest, RightsThatDoNotChangeSendNothing)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	EngineEventObserve *hub = EngineEventObserve::Instance();
	hub->PostLocalMasterAccess(3);
	hub->PostLocalMasterAccess(3);
	hub->PostLocalDrawAccess(3);
	hub->PostLocalDrawAccess(0);
	ASSERT_TRUE(WaitPageReceived({"\"canEditPaint\": false"}));
	QStringList rights;
	for (const QString &text : PageReceived()) {
		if (text.contains("allowToControlPPTOrPaint"))
			rights << text;
	}
	EXPECT_EQ(rights, QStringList({"{\"slideEvent\": \"allowToControlPPTOrPaint\", \"speaker\": "
				       "true}",
				       "{\"slideEvent\": \"allowToControlPPTOrPaint\", "
				       "\"canEditPaint\": false}"}));
	EXPECT_EQ(view->RightsLevel(), 0);
}

TEST_F(DocumentViewTest, AnOpenedDocumentShowsItsPagesAndASecondClientSeesThePageTurn)
{
	ASSERT_NO_FATAL_FAILURE(OpenDemoInALiveClass());
	const int autoId = DemoAutoId();

	ASSERT_EQ(Tabs()->count(), 2);
	EXPECT_EQ(Tabs()->currentIndex(), 1);
	EXPECT_EQ(Tabs()->tabText(1), "Lesson 1.pptx");
	EXPECT_EQ(Tabs()->tabData(1).toInt(), autoId);
	ASSERT_EQ(Pages()->count(), 5);
	EXPECT_TRUE(QFileInfo(PicturePath(4)).isFile()) << PicturePath(4).toStdString();
	EXPECT_TRUE(PicturePath(4).endsWith("/demo-topclass-lesson/demo-topclass-lesson_0004_s.jpeg"));
	EXPECT_EQ(PageField()->text(), "1/5");
	ASSERT_TRUE(WaitPageState([&](const QJsonObject &state) {
		return state["autoId"] == autoId && state["name"] == "Lesson 1.pptx";
	}));
	const std::string open = "\"autoId\": " + std::to_string(autoId);
	EXPECT_TRUE(WaitFor([&] { return guest->WaitReceived("message", {"onSliceOpen", open}, 0); }));

	// A thumbnail click: the page turns and tells the room, which tells the guest.
	QListWidget *pages = Pages();
	QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
			  pages->visualItemRect(pages->item(3)).center());
	EXPECT_EQ(pages->currentRow(), 3);
	ASSERT_TRUE(WaitPageReceived({"\"changeSlide\"", "\"index\": 3,"}));
	EXPECT_TRUE(WaitFor([&] {
		return guest->WaitReceived("message", {"onSliceControl", open, "\"pageId\": 3"}, 0);
	}));
	const QJsonObject slide =
	    service.Admin("GET", "/admin/room/slides").toObject()["c100002"].toObject();
	EXPECT_EQ(slide["autoId"].toInt(), autoId);
	EXPECT_EQ(slide["pageId"].toInt(), 3);
	EXPECT_EQ(view->CurrentDocument()->pageId, 3);

	// The same document opened again only brings its tab forward.
	Tabs()->setCurrentIndex(0);
	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(autoId, kDemoFileId, "Lesson 1.pptx", 5).toStdString());
	EXPECT_EQ(Tabs()->count(), 2);
	EXPECT_EQ(Tabs()->currentIndex(), 1);
	EXPECT_EQ(Pages()->currentRow(), 3);
}

TEST_F(DocumentViewTest, TheRoomsPageTurnsMoveThePlayerAndTheThumbnailsFollow)
{
	// The room's document messages are followed while the class is live.
	ASSERT_NO_FATAL_FAILURE(OpenDemoInALiveClass());
	const int autoId = DemoAutoId();
	const QString control = QString("{\"EVENT\": \"onSliceControl\", \"emitMode\": 1, \"data\": "
					"{\"autoId\": %1, \"pageId\": 2, \"step\": 1}}")
				    .arg(autoId);
	ASSERT_TRUE(guest->Send("message", control.toStdString()));
	ASSERT_TRUE(WaitPageReceived({"\"socketEvent\"", "\"pageId\": 2"}));
	EXPECT_TRUE(WaitFor([&] { return Pages()->currentRow() == 2; }));
	EXPECT_EQ(view->CurrentDocument()->stepId, 1);
	EXPECT_EQ(PageField()->text(), "3/5");

	// A room message that is no JSON is not handed on.
	const int received = PageReceived().size();
	EngineEventObserve::Instance()->PostRecvDocSockMsg("{not json");
	view->OnRecvDocSockMsg("[]");
	ASSERT_TRUE(WaitFor([&] { return PageReceived().size() > received; }));
	EXPECT_EQ(PageReceived().mid(received),
		  QStringList{"{\"slideEvent\": \"socketEvent\", \"data\": []}"});
}

TEST_F(DocumentViewTest, ThePagesOwnMessagesReachTheView)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	QPushButton *zoom = Child<QPushButton>("scaleInfoBtn");
	QTest::mouseClick(Child<QPushButton>("scaleUpBtn"), Qt::LeftButton);
	EXPECT_TRUE(WaitFor([&] { return zoom->text() == "110%"; }));
	QTest::mouseClick(Child<QPushButton>("scaleDownBtn"), Qt::LeftButton);
	QTest::mouseClick(Child<QPushButton>("scaleDownBtn"), Qt::LeftButton);
	EXPECT_TRUE(WaitFor([&] { return zoom->text() == "90%"; }));
	QTest::mouseClick(zoom, Qt::LeftButton);
	EXPECT_EQ(zoom->text(), "100%");
	ASSERT_TRUE(WaitPageReceived({"\"zoomPPT\"", "\"back-size\""}));

	// The user turns the page and plays a step in the player itself.
	PageCommand({{"action", "turnPage"}, {"index", 4}});
	EXPECT_TRUE(WaitFor([&] { return Pages()->currentRow() == 4; }));
	PageCommand({{"action", "nextStep"}});
	EXPECT_TRUE(WaitFor([&] { return view->CurrentDocument()->stepId == 1; }));

	// Messages for another document, unknown kinds and text that is no JSON change nothing.
	for (const char *text : {"{\"slideEvent\":\"pptStatus\",\"autoId\":77,\"pageId\":9}",
				 "{\"slideEvent\":\"somethingNew\"}", "not json",
				 "{\"slideEvent\":\"slideChange\",\"slideIndex\":-4}"})
		PageCommand({{"call", "onMsg"}, {"text", text}});
	EXPECT_TRUE(WaitLogged("recvWebMsg:{\"slideEvent\":\"slideChange\",\"slideIndex\":-4}"));
	EXPECT_TRUE(WaitLogged("recvWebMsg:not json"));
	EXPECT_TRUE(WaitFor([&] { return Pages()->currentRow() == 0; }));

	// A toast, and a question whose answer goes back to the page.
	PageCommand({{"call", "onMsg"}, {"text", "{\"slideEvent\":\"openToast\",\"content\":\"Saved\"}"}});
	EXPECT_TRUE(WaitFor([&] {
		for (BasicTips *tip : view->findChildren<BasicTips *>()) {
			for (QLabel *label : tip->findChildren<QLabel *>())
				if (label->text() == "Saved")
					return true;
		}
		return false;
	}));
	bool answered = false;
	QTimer answer;
	QObject::connect(&answer, &QTimer::timeout, [&] {
		for (QWidget *window : QApplication::topLevelWidgets()) {
			auto *box = qobject_cast<BasicMsgBox *>(window);
			if (box && box->isVisible()) {
				box->done(1);
				answered = true;
			}
		}
	});
	answer.start(50);
	PageCommand({{"call", "onMsg"},
		     {"text", "{\"slideEvent\":\"openPop\",\"id\":\"q7\",\"content\":\"Clear the board?\"}"}});
	EXPECT_TRUE(WaitPageReceived({"\"openPop\"", "\"id\": \"q7\"", "\"result\": 0"}));
	EXPECT_TRUE(answered);
}

TEST_F(DocumentViewTest, AfterTheRoomStopsAGuestKeepsOnlyTheWhiteboard)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	EngineEventObserve *hub = EngineEventObserve::Instance();
	hub->PostLoadDocument(Announcement(501, "doc-a", "A.pdf", 2).toStdString());
	hub->PostLoadDocument(Announcement(502, "doc-b", "B.pdf", 3).toStdString());
	ASSERT_EQ(Tabs()->count(), 3);
	// Each new tab goes right after the current one.
	EXPECT_EQ(Tabs()->tabText(2), "B.pdf");
	EXPECT_EQ(Tabs()->currentIndex(), 2);

	hub->PostRoomStop(0);
	EXPECT_EQ(Tabs()->count(), 3);

	room->GetLocalUser()->SetUserType("guest");
	const int received = PageReceived().size();
	hub->PostRoomStop(0);
	EXPECT_EQ(Tabs()->count(), 1);
	EXPECT_EQ(view->CurrentDocument()->autoId, 0);
	ASSERT_TRUE(WaitFor([&] {
		const QStringList texts = PageReceived().mid(received);
		return !texts.isEmpty() &&
		       texts.last().startsWith("{\"slideEvent\": \"changePPT\", \"autoId\": 0,");
	}));
}

TEST_F(DocumentViewTest, ALongDocumentIsCutToThePageFieldsLimit)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(601, "huge", QString(300, QChar('n')) + ".pdf", 50000).toStdString());
	EXPECT_EQ(Pages()->count(), DocumentViewWidget::MaxPages);
	EXPECT_EQ(PageField()->text(), "1/999");
	// The name is shortened on its tab, and whole in its tooltip.
	EXPECT_LT(Tabs()->tabText(1).size(), 300);
	EXPECT_EQ(Tabs()->tabToolTip(1), QString(300, QChar('n')) + ".pdf");

	EXPECT_TRUE(PicturePath(0).endsWith("/huge/huge_0000_s.jpeg"));
	EXPECT_TRUE(PicturePath(998).endsWith("/huge/huge_0998_s.jpeg"));
	// Pages read their pictures as they come into view.
	Child<QPushButton>("hideListBtn")->click();
	ASSERT_TRUE(Pages()->isVisible());
	ASSERT_TRUE(WaitFor([&] { return PicturesRead() > 0; }));
	const int seen = PicturesRead();
	EXPECT_LT(seen, 20);
	ASSERT_NO_FATAL_FAILURE(TypePage("999"));
	EXPECT_EQ(Pages()->currentRow(), 998);
	EXPECT_TRUE(WaitFor([&] { return PicturesRead() > seen; }));
	EXPECT_LT(PicturesRead(), 40);
	// The strip draws its rows itself: no page widget is made to paint under a picture.
	EXPECT_EQ(static_cast<DocumentPageList *>(Pages())->Thumbnails()->PagesMade(), 0);

	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(602, "none", "Empty.pdf", -5).toStdString());
	EXPECT_EQ(Pages()->count(), 0);
	EXPECT_EQ(PageField()->text(), "0/0");
	ASSERT_NO_FATAL_FAILURE(TypePage("2"));
	EXPECT_EQ(Pages()->count(), 0);
}

// The player reports where each open document stands. A report about a document in a tab
// not shown is kept for that document and leaves the shown one where it is.
TEST_F(DocumentViewTest, APositionReportMovesOnlyItsOwnDocument)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(701, "first", "First.pdf", 6).toStdString());
	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(702, "second", "Second.pdf", 4).toStdString());
	ASSERT_EQ(Tabs()->count(), 3);
	ASSERT_EQ(Tabs()->tabData(1).toInt(), 701);
	Tabs()->setCurrentIndex(1);
	ASSERT_EQ(Pages()->count(), 6);
	for (const char *event : {"pptStatus", "animationChange"}) {
		SCOPED_TRACE(event);
		view->OnRecvWebMsg(QString("{\"slideEvent\":\"%1\",\"autoId\":701,\"pageId\":1,"
					   "\"step\":0}")
					   .arg(event));
		ASSERT_EQ(Pages()->currentRow(), 1);
		view->OnRecvWebMsg(QString("{\"slideEvent\":\"%1\",\"autoId\":702,\"pageId\":3,"
					   "\"step\":2}")
					   .arg(event));
		EXPECT_EQ(Pages()->currentRow(), 1) << "the shown document moved";
		EXPECT_EQ(PageField()->text(), "2/6");
		EXPECT_EQ(view->CurrentDocument()->pageId, 1);
		// The other document opens where its report put it.
		Tabs()->setCurrentIndex(2);
		EXPECT_EQ(Pages()->count(), 4);
		EXPECT_EQ(Pages()->currentRow(), 3);
		EXPECT_EQ(view->CurrentDocument()->stepId, 2);
		Tabs()->setCurrentIndex(1);
	}
}

// The rows are drawn once per state and kept: the frame drawn follows the selection and
// the theme.
TEST_F(DocumentViewTest, TheSelectedThumbnailAloneHasTheSelectionFrame)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	Child<QPushButton>("hideListBtn")->click();
	QListWidget *pages = Pages();
	ASSERT_TRUE(pages->isVisible());
	// Left of the picture, in the middle of the row's height.
	auto frameColour = [pages](int row) {
		const QImage image = pages->viewport()->grab().toImage();
		const QRect rect = pages->visualItemRect(pages->item(row));
		return QColor(image.pixel(rect.left() + 2, rect.center().y()));
	};
	pages->setCurrentRow(1);
	const QColor selected = frameColour(1);
	const QColor other = frameColour(2);
	EXPECT_NE(selected, other);
	pages->setCurrentRow(2);
	EXPECT_EQ(frameColour(2), selected);
	EXPECT_EQ(frameColour(1), other);

	// A new theme is drawn in, not the kept frames.
	pages->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: #00ff00; "
					    "border-color: #00ff00; }"));
	EXPECT_EQ(frameColour(2), QColor(0, 255, 0));
}

TEST_F(DocumentViewTest, TheFullScreenAndSwitchButtonsAskTheClassWindow)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	int fullScreen = 0;
	int switchView = 0;
	QObject::connect(view.get(), &DocumentViewWidget::FullScreenWanted, [&] { ++fullScreen; });
	QObject::connect(view.get(), &DocumentViewWidget::SwitchViewWanted, [&] { ++switchView; });
	QTest::mouseClick(Child<QPushButton>("fullModeBtn"), Qt::LeftButton);
	QTest::mouseClick(Child<QPushButton>("switchViewBtn"), Qt::LeftButton);
	QTest::mouseClick(Child<QPushButton>("switchViewBtn"), Qt::LeftButton);
	EXPECT_EQ(fullScreen, 1);
	EXPECT_EQ(switchView, 2);
}

TEST_F(DocumentViewTest, TheCurrentDocumentsTabShowsWholeInANarrowBar)
{
	ASSERT_NO_FATAL_FAILURE(OpenDemoInALiveClass());
	// A document with a long name, its tab's text cut to the longest a tab shows.
	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(DemoAutoId() + 1000, "long-name",
			 "Design review of the second quarter, with every figure and its sources.pdf",
			 3)
		.toStdString());
	QTabBar *tabs = Tabs();
	ASSERT_TRUE(WaitFor([&] { return tabs->count() == 3; }));
	// The room the tab bar leaves the current tab: its width less the scroll buttons shown.
	auto roomForTabs = [&] {
		int room = tabs->width();
		for (QToolButton *scroll : tabs->findChildren<QToolButton *>())
			if (scroll->isVisible())
				room -= scroll->width();
		return room;
	};
	for (int width : {960, 640, 560}) {
		for (int current : {2, 1, 0}) {
			tabs->setCurrentIndex(current);
			view->resize(width, 640);
			QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
			QCoreApplication::processEvents();
			EXPECT_GE(roomForTabs(), tabs->tabRect(current).width())
			    << "a view " << width << " wide, tab " << current << ": the bar is "
			    << tabs->width();
		}
	}
}

// The class window gives the view 567 pixels: the bar has room for both tabs beside its
// buttons, so both names show whole. A bar without room for every name shortens the longest
// first, each to its start and "…", and keeps the short ones whole while it can.
TEST_F(DocumentViewTest, TabsShowTheirWholeNamesWhileTheBarHasRoom)
{
	ASSERT_NO_FATAL_FAILURE(OpenDemoInALiveClass());
	for (int width : {567, 640, 960}) {
		EXPECT_EQ(TabTextsDrawn(width), QStringList({"Whiteboard", "Lesson 1.pptx"}))
		    << "a view " << width << " wide";
	}

	ASSERT_NO_FATAL_FAILURE(OpenDocuments(
	    {"Quiz.pdf", "Homework.docx",
	     "Design review of the second quarter, with every figure and its sources.pdf"}));
	QTabBar *tabs = Tabs();
	QStringList names;
	for (int i = 0; i < tabs->count(); i++)
		names << tabs->tabText(i);
	EXPECT_EQ(TabTextsDrawn(1920), names);
	// The tabs' whole widths, and what the bar's other parts take of the view.
	QVector<int> wholes;
	for (int i = 0; i < tabs->count(); i++)
		wholes << tabs->tabRect(i).width();
	TabTextsDrawn(700);
	const int others = 700 - tabs->width();
	const int longest = int(std::max_element(wholes.begin(), wholes.end()) - wholes.begin());
	const int narrowest = *std::min_element(wholes.begin(), wholes.end());
	const int all = std::accumulate(wholes.begin(), wholes.end(), 0);
	// Its name's start and "…", at least two letters of it.
	auto shortened = [&](const QString &text, int index) {
		return text != names[index] && text.size() >= 3 && text.endsWith(QChar(0x2026)) &&
		       names[index].startsWith(text.chopped(1));
	};

	// Forty pixels short: the longest name alone gives them up.
	const QStringList oneShort = TabTextsDrawn(others + all - 40);
	for (int i = 0; i < names.size(); i++) {
		if (i == longest)
			EXPECT_TRUE(shortened(oneShort[i], i)) << oneShort[i].toStdString();
		else
			EXPECT_EQ(oneShort[i], names[i]);
	}
	// Too short for any name: each shows its start.
	const QStringList allShort = TabTextsDrawn(others + (narrowest - 12) * names.size());
	for (int i = 0; i < names.size(); i++)
		EXPECT_TRUE(shortened(allShort[i], i))
		    << "tab " << i << " among " << allShort.join(" | ").toStdString();
}

// A document's name is the service's text: its tab, and the band's name label for users
// who may not switch tabs, show it as typed, markup and all.
TEST_F(DocumentViewTest, MarkupNamesShowAsTypedInTheTabsAndTheBand)
{
	ASSERT_NO_FATAL_FAILURE(OpenDemoInALiveClass());
	QStringList names = MarkupNames();
	names << QStringLiteral("a/b/c <i>it</i>.pdf")
	      << QStringLiteral("<b>Design review</b> of the second quarter, with every figure and "
				"its sources <i>draft</i>.pdf");
	ASSERT_NO_FATAL_FAILURE(OpenDocuments(names));
	QTabBar *tabs = Tabs();
	auto *band = Child<QLabel>("docLabel");
	for (int i = 0; i < names.size(); i++) {
		SCOPED_TRACE(names[i].toStdString());
		const int index = tabs->count() - names.size() + i;
		tabs->setCurrentIndex(index);
		const QString name = names[i];
		if (band->toolTip().isEmpty()) {
			EXPECT_EQ(ShownText(band), name);
		} else {
			EXPECT_EQ(ShownText(band->toolTip()), name);
			EXPECT_TRUE(name.startsWith(ShownText(band).chopped(1)));
		}
		QString tab = tabs->tabText(index);
		tab.replace(QLatin1String("&&"), QLatin1String("&"));
		EXPECT_TRUE(tab == name || (!tabs->tabToolTip(index).isEmpty() &&
					    ShownText(tabs->tabToolTip(index)) == name &&
					    name.startsWith(tab.chopped(1))))
		    << tab.toStdString();
		// Drawn as typed; a name cut to the longest a tab shows may lose a letter more.
		const QString drawn = TabTextsDrawn(1920).value(index);
		EXPECT_TRUE(drawn == tab || (drawn.endsWith(QChar(0x2026)) &&
					     name.startsWith(drawn.chopped(1))))
		    << drawn.toStdString();
	}
}

TEST_F(DocumentViewTest, ArrowKeysInQuickSuccessionTurnOnePage)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	QListWidget *pages = Pages();
	Child<QPushButton>("hideListBtn")->click();
	ASSERT_TRUE(pages->isVisible());
	pages->setFocus();
	QTest::keyClick(pages, Qt::Key_Right);
	QTest::keyClick(pages, Qt::Key_Right);
	EXPECT_EQ(pages->currentRow(), 1);

	// Hiding the controls hides the list; showing them brings the list back as its button says.
	view->OnShowControl(false);
	EXPECT_FALSE(pages->isVisible());
	view->OnShowControl(true);
	EXPECT_TRUE(pages->isVisible());
}

TEST_F(DocumentViewTest, InTheFullScreenThePageKeysTurnTheDocumentsPagesAtTheThumbnailsPace)
{
	ASSERT_NO_FATAL_FAILURE(OpenDemoInALiveClass());
	const int autoId = DemoAutoId();
	// The view in the class window's layout, handed to the full screen without a strip.
	QWidget classWindow;
	auto *classLayout = new QVBoxLayout(&classWindow);
	classLayout->addWidget(view.get());
	FullScreenWidget::SetStripFactory([](QBoxLayout *, QWidget *, QWidget *) -> QWidget * {
		return nullptr;
	});
	auto full = std::make_unique<FullScreenWidget>(classLayout, view.get(), nullptr, nullptr);
	// However the test ends, the view goes back to the fixture, which deletes it.
	const auto giveBack = qScopeGuard([&] {
		full.reset();
		FullScreenWidget::SetStripFactory(nullptr);
		classLayout->removeWidget(view.get());
		view->setParent(nullptr);
	});
	ASSERT_TRUE(QTest::qWaitForWindowExposed(full.get()));
	EXPECT_FALSE(PageField()->isVisible());
	// The keyboard is where the full screen put it: in the class view, on its page. Asked
	// of the window, not of the display, whose keyboard another program's window may hold.
	QWidget *keyboard = full->focusWidget();
	ASSERT_TRUE(keyboard && keyboard->window() == full.get());

	// The pace is the program's, so a key of the test before may still hold the first one
	// back: keys are sent until one turns the page.
	ASSERT_TRUE(WaitFor([&] {
		QTest::keyClick(keyboard, Qt::Key_Right);
		return Pages()->currentRow() == 1;
	})) << "the page keys turn nothing in the full screen";
	QElapsedTimer pace;
	pace.start();
	ASSERT_TRUE(WaitPageReceived({"\"changeSlide\"", "\"index\": 1,", "\"toSend\": true"}));
	// A second key at once is taken, but turns nothing; held down, the pages turn at the
	// thumbnails' pace.
	QTest::keyClick(keyboard, Qt::Key_PageDown);
	EXPECT_EQ(Pages()->currentRow(), 1);
	EXPECT_TRUE(WaitFor([&] {
		QTest::keyClick(keyboard, Qt::Key_Space);
		return Pages()->currentRow() == 2;
	}));
	EXPECT_GE(pace.elapsed(), DocumentPageList::ArrowKeyIntervalMs - 20);
	EXPECT_TRUE(WaitFor([&] {
		QTest::keyClick(keyboard, Qt::Key_Left);
		return Pages()->currentRow() == 1;
	}));
	// The class sees the page the keys left.
	EXPECT_TRUE(WaitFor([&] {
		const QJsonObject slide =
		    service.Admin("GET", "/admin/room/slides").toObject()["c100002"].toObject();
		return slide["autoId"].toInt() == autoId && slide["pageId"].toInt() == 1;
	}));

	full.reset();
	EXPECT_EQ(classLayout->indexOf(view.get()), 0);
}

TEST_F(DocumentViewTest, ThePlayerPagesPreviousAndNextButtonsTurnItsPages)
{
	ASSERT_NO_FATAL_FAILURE(OpenView());
	QWebEngineView *page = view->findChild<QWebEngineView *>();
	ASSERT_TRUE(page);
	auto click = [&](const char *button) {
		page->page()->runJavaScript(
		    QString("document.getElementById('%1').click();").arg(button));
	};
	click("nextPage");
	EXPECT_TRUE(WaitFor([&] { return PageField()->text() == "2/50"; }));
	EXPECT_TRUE(WaitPageState([](const QJsonObject &state) { return state["pageId"] == 1; }));
	click("nextPage");
	EXPECT_TRUE(WaitFor([&] { return PageField()->text() == "3/50"; }));
	click("prevPage");
	EXPECT_TRUE(WaitFor([&] { return PageField()->text() == "2/50"; }));
	EXPECT_EQ(Pages()->currentRow(), 1);
}

TEST_F(DocumentViewTest, APlayerPageThatFailsToLoadIsRetriedWithAMessage)
{
	service.AddRule({{"path", "/resp/ppt-h5/latest/page/pptForClient.html"},
			 {"action", "reset"},
			 {"times", 2}});
	ASSERT_NO_FATAL_FAILURE(OpenView(false));
	view->WebView()->SetRetryInterval(300);
	ASSERT_TRUE(WaitFor([&] { return view->WebView()->IsFailureShown(); }, 15000));
	EXPECT_FALSE(view->IsWebPageShown());
	auto *message = view->findChild<QLabel *>("loadFailedLabel");
	ASSERT_NE(message, nullptr);
	EXPECT_EQ(message->text(), "The document player could not be loaded. Trying again…");

	ASSERT_TRUE(WaitLoaded());
	EXPECT_FALSE(view->WebView()->IsFailureShown());
	ASSERT_TRUE(WaitPageReceived({"\"changePPT\""}));
}

TEST_F(DocumentViewTest, ADocumentDeletedAtTheServiceShowsANoticeInThePlayer)
{
	service.Admin("POST", "/admin/documents",
		      QJsonObject{{"channelId", "c100002"}, {"fileId", "gone"}, {"name", "Gone.pdf"},
				  {"pages", 2}});
	const int autoId = service.Admin("GET", "/admin/documents?channelId=c100002")
			       .toArray()
			       .last()
			       .toObject()["autoId"]
			       .toInt();
	service.Admin("DELETE", "/admin/documents/gone");
	ASSERT_NO_FATAL_FAILURE(OpenView());
	EngineEventObserve::Instance()->PostLoadDocument(
	    Announcement(autoId, "gone", "Gone.pdf", 2).toStdString());
	EXPECT_TRUE(WaitPageState([&](const QJsonObject &state) {
		return state["autoId"] == autoId && state["missing"].toBool();
	}));
	EXPECT_EQ(Tabs()->count(), 2);
}

} // namespace

