#include "BasicTips.h"
#include "BasicWebInteract.h"
#include "CustomWebView.h"
#include "FloatingPageHost.h"
#include "InteractListDialog.h"
#include "InteractModuleGrid.h"
#include "EventLoopWait.h"
#include "InteractionsManager.h"
#include "LargePicture.h"
#include "OBSApp.h"
#include "PictureLoader.h"
#include "RoomFixture.h"
#include "ToolButton.h"
#include "WebInteractManager.h"
#include "WebTestSupport.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QEnterEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <enginekit/LiveCoreEngine.h>

namespace
{

// Stands in for the desktop's handlers: records what would have been opened.
class DesktopRecorder : public QObject
{
	Q_OBJECT

public:
	QList<QUrl> opened;

public slots:
	void Open(const QUrl &url) { opened << url; }
};

// A main window as far as the interaction dialogs use it: the placement of floating pages.
class MainWindowProbe : public QWidget, public FloatingPageHost
{
	Q_OBJECT

public:
	void LayoutWebView(QWidget *window) override
	{
		window->show();
		window->move(geometry().center() - window->rect().center());
	}
};

const char *const pages = "{origin}/standin/interaction/pages/";

QJsonObject Module(const QString &code, const QString &page, const QString &icon = QString())
{
	const QString icons = "{origin}/standin/interaction/icons/";
	return QJsonObject{{"code", code},
			   {"nameCN", code + " cn"},
			   {"nameEN", code + " en"},
			   {"actionUrl", page.contains(':') ? page : pages + page},
			   {"iconUrl", icon.isEmpty() ? QString() : icons + icon},
			   {"activeIconUrl", icon.isEmpty() ? QString() : icons + QString(icon).replace(".", "-active.")},
			   {"queryEnabled", "Y"}};
}

// The grid and the module pages over a stand-in main window, with a room client signed in
// to the local service and started, so the modules are the service's.
class InteractionDialogsTest : public RoomServiceFixture
{
protected:
	void SetUp() override
	{
		RoomServiceFixture::SetUp();
		for (const char *scheme : {"http", "https"})
			QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
		window = std::make_unique<MainWindowProbe>();
		window->resize(1000, 700);
		window->show();
		App()->SetMainWindow(window.get());
	}

	void TearDown() override
	{
		for (const char *scheme : {"http", "https"})
			QDesktopServices::unsetUrlHandler(scheme);
		App()->SetMainWindow(nullptr);
		window.reset();
		RoomServiceFixture::TearDown();
	}

	// Starts the room with these modules (the service's own when null) and waits for them.
	void StartRoom(const QJsonArray *modules, int expected)
	{
		if (modules)
			service.Admin("POST", "/admin/interactions", QJsonObject{{"modules", *modules}});
		std::string message;
		ASSERT_EQ(room->SyncLogin("100002", "top-t", "", message), 0);
		ASSERT_TRUE(LiveCoreEngine::GetEngine()->OpenProfile("ZovodaRidud.ini"));
		room->InitRoom(nullptr, nullptr);
		ASSERT_NE(room->GetInteractionsManager(), nullptr);
		ASSERT_TRUE(WaitUntil([&] {
			return int(room->GetInteractionsManager()->Modules().size()) == expected &&
			       service.Requests("/client/module/list").size() == 1;
		}));
		manager = new WebInteractManager(window.get());
	}

	// The visible toast over the window with that text, or null.
	BasicTips *Toast(const char *key) const
	{
		for (BasicTips *tips : window->findChildren<BasicTips *>()) {
			auto *label = tips->findChild<QLabel *>("tipsLabel");
			if (tips->isVisible() && label && label->text() == QTStr(key))
				return tips;
		}
		return nullptr;
	}

	// Chooses the module as its grid button does and waits until its page shows.
	BasicWebInteract *Open(int moduleId, const QString &code = QString())
	{
		manager->OnInteractionSelected(moduleId, code);
		WaitUntil([&] { return manager->GetWebDialog() && manager->GetWebDialog()->isVisible(); });
		return manager->GetWebDialog();
	}

	void CloseWebDialog()
	{
		QPointer<BasicWebInteract> dialog = manager->GetWebDialog();
		if (dialog)
			dialog->close();
		ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
	}

	// The path and query of the pages of that name the service served, in order.
	QStringList Loads(const QString &page) const
	{
		return PageTexts(service, "interaction-" + page, "load");
	}

	DesktopRecorder desktop;
	std::unique_ptr<MainWindowProbe> window;
	WebInteractManager *manager = nullptr;
};

TEST_F(InteractionDialogsTest, TheGridShowsEveryModuleFourARowWithItsIconAndName)
{
	QJsonArray modules{Module("questionnaire", "questionnaire", "questionnaire.png"),
			   Module("notice", "notice", "notice.svg"),
			   Module("checkin", "checkin", "checkin.svg"),
			   Module("answercard", "answercard", "answercard.png"),
			   Module("noicon", "notice", "missing.svg")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 5));
	InteractionsManager *list = room->GetInteractionsManager();
	manager->ShowInteractList();
	QPointer<InteractListDialog> dialog = manager->GetListDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
	EXPECT_GE(dialog->width(), 560);
	EXPECT_GE(dialog->height(), 240);
	EXPECT_EQ(dialog->findChild<QWidget *>("customTitle")->findChild<QLabel *>("titleLabel")->text(),
		  QTStr("WebInteract"));

	const char *codes[] = {"questionnaire", "notice", "checkin", "answercard", "noicon"};
	for (int n = 0; n < 5; ++n) {
		SCOPED_TRACE(codes[n]);
		ToolButton *button = dialog->FindButton(n);
		ASSERT_NE(button, nullptr);
		EXPECT_EQ(button->objectName(), codes[n]);
		EXPECT_EQ(button->size(), QSize(52, 52));
		EXPECT_EQ(button->iconSize(), QSize(48, 48));
		// Four a row: a row's buttons side by side, each under the one four before it
		// with that one's name between them.
		ToolButton *rowStart = dialog->FindButton(n / 4 * 4);
		ToolButton *columnTop = dialog->FindButton(n % 4);
		EXPECT_EQ(button->y(), rowStart->y());
		EXPECT_EQ(button->x(), columnTop->x());
		if (n % 4)
			EXPECT_GT(button->x(), dialog->FindButton(n - 1)->x() + 52);
		if (n >= 4)
			EXPECT_GT(button->mapTo(dialog, QPoint(0, 0)).y(),
				  dialog->NameRect(n % 4).bottom());
		// The English name under the button; one too wide for its place is whole in the
		// button's tip.
		const QRect name = dialog->NameRect(n);
		EXPECT_EQ(name.center().x(), button->mapTo(dialog, button->rect().center()).x());
		EXPECT_GT(name.top(), button->mapTo(dialog, QPoint(0, 51)).y());
		EXPECT_EQ(button->toolTip().isEmpty() ? dialog->ShownName(n) : button->toolTip(),
			  QString(codes[n]) + " en");
	}

	// Icons replace the default one, whether they arrived before the grid opened or arrive
	// while it is up. Under the pointer a module shows its active icon (the accent tile); one
	// without icon files keeps the default icon in both states.
	ASSERT_TRUE(WaitUntil(
	    [&] {
		    int withIcons = 0;
		    for (const auto &module : list->Modules())
			    withIcons += module->normalIconPath.empty() ? 0 : 1;
		    return withIcons >= 4;
	    },
	    15000));
	auto hoverColour = [&](int moduleId) {
		ToolButton *button = dialog->FindButton(moduleId);
		QEvent enter(QEvent::Enter);
		QCoreApplication::sendEvent(button, &enter);
		const QColor colour = button->icon().pixmap(48, 48).toImage().pixelColor(8, 24);
		QEvent leave(QEvent::Leave);
		QCoreApplication::sendEvent(button, &leave);
		return colour;
	};
	// The files are read off the window's thread once they are there.
	for (int moduleId : {0, 1, 2, 3}) {
		QColor colour;
		EXPECT_TRUE(WaitUntil([&] {
			colour = hoverColour(moduleId);
			return colour.blue() > 200 && colour.red() < 100;
		})) << moduleId << " " << colour.name().toStdString();
	}
	const QColor plain = hoverColour(4);
	EXPECT_LT(plain.blue(), 100) << plain.name().toStdString();
	EXPECT_EQ(plain, QIcon(":res/images/web/icon_default.svg").pixmap(48, 48).toImage().pixelColor(8, 24));

	// A second press brings the grid forward with a shake instead of a second grid.
	manager->ShowInteractList();
	EXPECT_EQ(manager->GetListDialog(), dialog.data());
	EXPECT_NE(dialog->findChild<QPropertyAnimation *>("shakeAnimation"), nullptr);
	EXPECT_EQ(window->findChildren<InteractListDialog *>().size(), 1);
}

TEST_F(InteractionDialogsTest, ANameTooWideForItsLabelIsCutShortWithItsWholeTextAsATip)
{
	QJsonObject wide = Module("wide", "notice");
	wide["nameEN"] = "Questionnaireforeveryoneinclass";
	QJsonObject words = Module("words", "notice");
	words["nameEN"] = "Quiz of the day for everyone";
	QJsonArray modules{wide, words};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 2));
	manager->ShowInteractList();
	QPointer<InteractListDialog> dialog = manager->GetListDialog();
	ASSERT_TRUE(dialog);

	// Measured in the font the grid draws the names in.
	const QFontMetrics metrics = dialog->findChild<QWidget *>("interactWidget")->fontMetrics();
	for (int moduleId : {0, 1}) {
		for (const QString &word : dialog->ShownName(moduleId).split(' '))
			EXPECT_LE(metrics.horizontalAdvance(word), InteractModuleGrid::kNameWidth)
			    << word.toStdString();
	}
	const QString cut = dialog->ShownName(0);
	EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
	EXPECT_EQ(dialog->FindButton(0)->toolTip(), "Questionnaireforeveryoneinclass");
	// Names that wrap between their words stay whole, in two lines or more.
	EXPECT_EQ(dialog->ShownName(1), "Quiz of the day for everyone");
	EXPECT_TRUE(dialog->FindButton(1)->toolTip().isEmpty());
	EXPECT_GT(dialog->NameRect(1).height(), metrics.height());
}

// The names a channel's modules have show whole under their buttons, inside their
// column.
TEST_F(InteractionDialogsTest, TheServicesModuleNamesShowWhole)
{
	ASSERT_NO_FATAL_FAILURE(StartRoom(nullptr, 7));
	manager->ShowInteractList();
	QPointer<InteractListDialog> dialog = manager->GetListDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
	const auto &modules = room->GetInteractionsManager()->Modules();
	for (int moduleId = 0; moduleId < int(modules.size()); ++moduleId) {
		const QString name = QString::fromStdString(modules[size_t(moduleId)]->nameEN);
		SCOPED_TRACE(name.toStdString());
		EXPECT_EQ(dialog->ShownName(moduleId), name);
		EXPECT_TRUE(dialog->FindButton(moduleId)->toolTip().isEmpty());
		// Apart from the next column's name.
		if (moduleId % 4 != 3 && moduleId + 1 < int(modules.size()))
			EXPECT_LT(dialog->NameRect(moduleId).right(),
				  dialog->NameRect(moduleId + 1).left());
	}
}

TEST_F(InteractionDialogsTest, ALongListScrollsAndMakesItsRowsAsTheyComeIntoView)
{
	// Every fifth name wraps into several lines, so the rows differ in height.
	QJsonArray modules;
	for (int n = 0; n < 120; ++n) {
		QJsonObject module = Module(QString("m%1").arg(n), "notice");
		if (n % 5 == 2)
			module["nameEN"] = QString("m%1 quiz of the day for everyone in class").arg(n);
		modules.append(module);
	}
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 120));
	manager->ShowInteractList();
	QPointer<InteractListDialog> dialog = manager->GetListDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
	// The grid stops short of the screen's bottom and scrolls.
	EXPECT_LE(dialog->height(), dialog->screen()->availableGeometry().height());
	auto *scroll = dialog->findChild<QScrollArea *>("interactScroll");
	ASSERT_NE(scroll, nullptr);
	QScrollBar *bar = scroll->verticalScrollBar();
	EXPECT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
	EXPECT_NE(dialog->FindButton(0), nullptr);
	EXPECT_EQ(dialog->FindButton(119), nullptr);

	// Down the list a page at a time to its end: the last row is there, under the others,
	// with its name, and every row is under the names of the row before it.
	for (int page = 0; page < 100 && !dialog->FindButton(119); ++page) {
		bar->setValue(bar->value() + bar->pageStep());
		QCoreApplication::processEvents();
	}
	ASSERT_TRUE(WaitUntil([&] { return dialog->FindButton(119) != nullptr; }));
	ToolButton *last = dialog->FindButton(119);
	EXPECT_EQ(last->objectName(), "m119");
	EXPECT_TRUE(WaitUntil([&] { return last->isVisible(); }));
	EXPECT_EQ(last->x(), dialog->FindButton(3)->x());
	EXPECT_GT(last->y(), dialog->FindButton(0)->y());
	EXPECT_EQ(dialog->ShownName(119), "m119 en");
	const QRect inView(scroll->viewport()->mapTo(dialog, QPoint(0, 0)), scroll->viewport()->size());
	// The grid's size counts every row's names once all are placed.
	EXPECT_TRUE(WaitUntil([&] {
		bar->setValue(bar->maximum());
		return inView.contains(dialog->NameRect(119));
	})) << bar->value() << " of " << bar->maximum();
	const QFontMetrics metrics = dialog->findChild<QWidget *>("interactWidget")->fontMetrics();
	for (int n = 0; n < 120; ++n) {
		SCOPED_TRACE(n);
		ToolButton *button = dialog->FindButton(n);
		ASSERT_NE(button, nullptr);
		if (n % 5 == 2)
			EXPECT_GT(dialog->NameRect(n).height(), metrics.height());
		if (n < 4)
			continue;
		for (int above = n / 4 * 4 - 4; above < n / 4 * 4; ++above)
			EXPECT_GT(button->mapTo(dialog, QPoint(0, 0)).y(),
				  dialog->NameRect(above).bottom());
	}

	last->click();
	EXPECT_TRUE(WaitUntil([&] {
		return manager->GetWebDialog() && manager->GetWebDialog()->isVisible();
	}));
}

TEST_F(InteractionDialogsTest, AChannelWithoutModulesGetsAWarningInsteadOfTheGrid)
{
	QJsonArray none;
	ASSERT_NO_FATAL_FAILURE(StartRoom(&none, 0));
	manager->ShowInteractList();
	EXPECT_EQ(manager->GetListDialog(), nullptr);
	EXPECT_NE(Toast("InteractionWarning"), nullptr);
}

// A module list far beyond what a channel offers (a million modules, some 200 MB) is cut
// off at its cap: the window never stalls on it, the memory stays bounded, and the host is
// told why there is no grid. A long list within the cap keeps its first thousand modules.
TEST_F(InteractionDialogsTest, AMillionModulesAreRefusedWithoutHoldingUpTheWindow)
{
	QJsonArray none;
	ASSERT_NO_FATAL_FAILURE(StartRoom(&none, 0));
	InteractionsManager *list = room->GetInteractionsManager();
	service.Admin("POST", "/admin/interactions",
		      QJsonObject{{"modules", QJsonArray{Module("m", "notice")}}, {"repeat", 1000000}});
	const long long peakBefore = PeakResidentBytes();
	QElapsedTimer clock;
	clock.start();
	int steps = 0;
	const HoldUp stall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0)
			    room->RequestModuleList();
		    return !list->ListTooLarge() && clock.elapsed() < 60000;
	    },
	    20);
	ASSERT_TRUE(list->ListTooLarge());
	EXPECT_TRUE(stall.Small()) << stall.Text();
	EXPECT_TRUE(list->Modules().empty());
	EXPECT_LT(PeakResidentBytes() - peakBefore, 256ll << 20);
	manager->ShowInteractList();
	EXPECT_EQ(manager->GetListDialog(), nullptr);
	EXPECT_NE(Toast("InteractionListTooLarge"), nullptr);

	// 1,500 modules: within the reply's cap, beyond what is taken.
	service.Admin("POST", "/admin/interactions",
		      QJsonObject{{"modules", QJsonArray{Module("m", "notice")}}, {"repeat", 1500}});
	steps = 0;
	clock.restart();
	const HoldUp longStall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0)
			    room->RequestModuleList();
		    return list->Modules().empty() && clock.elapsed() < 30000;
	    },
	    20);
	EXPECT_TRUE(longStall.Small()) << longStall.Text();
	EXPECT_EQ(list->Modules().size(), InteractionsManager::maxModules);
	EXPECT_FALSE(list->ListTooLarge());
}

// A module icon of 16000 x 12000 pixels (a small file, under the icons' size cap) is
// refused by its header's size: the grid never stalls on it, the memory stays bounded,
// and the module keeps the default icon.
TEST_F(InteractionDialogsTest, AnIconLargerThanTheLargestPictureIsNotDecoded)
{
	QJsonObject huge = Module("huge", "notice", "picture.png");
	huge["activeIconUrl"] = "{origin}/standin/interaction/icons/picture.png?w=12000&h=16000";
	QJsonArray modules{huge, Module("notice", "notice", "notice.svg")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 2));
	InteractionsManager *list = room->GetInteractionsManager();
	ASSERT_TRUE(WaitUntil(
	    [&] {
		    for (const auto &module : list->Modules())
			    if (module->normalIconPath.empty() || module->activeIconPath.empty())
				    return false;
		    return true;
	    },
	    30000));
	const long long peakBefore = PeakResidentBytes();
	int steps = 0;
	const HoldUp stall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0)
			    manager->ShowInteractList();
		    return steps < 5 || PictureLoader::Pending() > 0;
	    },
	    20);
	EXPECT_TRUE(stall.Small()) << stall.Text();
	EXPECT_LT(PeakResidentBytes() - peakBefore, 256ll << 20);
	QPointer<InteractListDialog> dialog = manager->GetListDialog();
	ASSERT_TRUE(dialog);
	auto picture = [](const QIcon &icon) {
		return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
	};
	const QImage defaultIcon = picture(QIcon(":res/images/web/icon_default.svg"));
	EXPECT_EQ(picture(dialog->FindButton(0)->icon()), defaultIcon);
	// The other module's icon is read.
	EXPECT_TRUE(WaitUntil([&] { return picture(dialog->FindButton(1)->icon()) != defaultIcon; }));
}

TEST_F(InteractionDialogsTest, ANullEntryKeepsTheIdsAndTheChoiceOpensItsOwnPage)
{
	QJsonArray modules{Module("a", "questionnaire"), QJsonValue(), Module("b", "notice")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 2));
	manager->ShowInteractList();
	QPointer<InteractListDialog> dialog = manager->GetListDialog();
	ASSERT_TRUE(dialog);
	EXPECT_EQ(dialog->FindButton(1), nullptr);
	ToolButton *b = dialog->FindButton(2);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->objectName(), "b");

	b->click();
	ASSERT_TRUE(WaitUntil([&] {
		return manager->GetWebDialog() && manager->GetWebDialog()->isVisible();
	}));
	EXPECT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
	const QStringList loads = Loads("notice");
	ASSERT_EQ(loads.size(), 1);
	EXPECT_TRUE(loads[0].startsWith("/standin/interaction/pages/notice?channelId=100002&hash="))
	    << loads[0].toStdString();
	EXPECT_TRUE(Loads("questionnaire").isEmpty());
	EXPECT_EQ(manager->GetWebDialog()->size(), QSize(800, 550));
}

TEST_F(InteractionDialogsTest, ThePageGivesTheDialogItsSize)
{
	QJsonArray modules{Module("declared", "questionnaire"), Module("plain", "sized?nosize=1"),
			   Module("zero", "sized?w=0&h=300")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 3));
	const QSize sizes[] = {QSize(642, 532), QSize(800, 550), QSize(118, 352)};
	for (int moduleId = 0; moduleId < 3; ++moduleId) {
		SCOPED_TRACE(moduleId);
		BasicWebInteract *dialog = Open(moduleId);
		ASSERT_NE(dialog, nullptr);
		EXPECT_EQ(dialog->size(), sizes[moduleId]);
		EXPECT_EQ(dialog->parentWidget(), window.get());
		// Loaded and up: the loading toast has gone and no warning came.
		EXPECT_TRUE(WaitUntil([&] { return !Toast("InteractionLoading"); }));
		EXPECT_EQ(Toast("InteractionWarning"), nullptr);
		CloseWebDialog();
	}
}

TEST_F(InteractionDialogsTest, APageThatDoesNotLoadWithinTenSecondsIsGivenUp)
{
	QJsonArray modules{Module("late", "sized?w=400&h=300&delay_ms=1500"),
			   Module("never", "sized?delay_ms=60000")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 2));

	// Slow, but within the limit: the toast shows while it loads, then the page.
	manager->OnInteractionSelected(0, "late");
	EXPECT_NE(Toast("InteractionLoading"), nullptr);
	EXPECT_FALSE(manager->GetWebDialog()->isVisible());
	ASSERT_TRUE(WaitUntil([&] { return manager->GetWebDialog()->isVisible(); }, 9000));
	EXPECT_TRUE(WaitUntil([&] { return !Toast("InteractionLoading"); }));
	EXPECT_EQ(Toast("InteractionWarning"), nullptr);
	CloseWebDialog();

	QElapsedTimer clock;
	clock.start();
	manager->OnInteractionSelected(1, "never");
	QPointer<BasicWebInteract> dialog = manager->GetWebDialog();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(WaitUntil([&] { return Toast("InteractionWarning") != nullptr; }, 13000));
	EXPECT_GE(clock.elapsed(), WebInteractManager::loadTimeoutMs - 100);
	EXPECT_TRUE(dialog.isNull());
	EXPECT_EQ(Toast("InteractionLoading"), nullptr);
}

TEST_F(InteractionDialogsTest, AShownPageIsBroughtForwardAndALoadingOneIsReplaced)
{
	QJsonArray modules{Module("a", "sized?w=400&h=300"), Module("b", "sized?w=500&h=400"),
			   Module("never", "sized?delay_ms=60000")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 3));

	manager->OnInteractionSelected(2, "never");
	QPointer<BasicWebInteract> loading = manager->GetWebDialog();
	ASSERT_TRUE(loading);
	// The page is on its way when the next choice replaces it.
	ASSERT_TRUE(WaitUntil(
	    [&] { return service.Requests("/standin/interaction/pages/sized").size() == 1; }));
	QPointer<BasicWebInteract> shown = Open(0);
	ASSERT_TRUE(shown);
	EXPECT_TRUE(loading.isNull());
	EXPECT_EQ(shown->size(), QSize(402, 352));

	manager->OnInteractionSelected(1, "b");
	EXPECT_EQ(manager->GetWebDialog(), shown.data());
	EXPECT_NE(shown->findChild<QPropertyAnimation *>("shakeAnimation"), nullptr);
	// No dialog was made for b: its page has nowhere to load.
	EXPECT_EQ(window->findChildren<BasicWebInteract *>().size(), 1);
	EXPECT_EQ(shown->size(), QSize(402, 352));
	EXPECT_EQ(service.Requests("/standin/interaction/pages/sized").size(), 2);
}

TEST_F(InteractionDialogsTest, TheCustomModuleShowsBeforeItsPageHasLoaded)
{
	QJsonArray modules{Module("custom", "custom?delay_ms=3000")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 1));
	QElapsedTimer clock;
	clock.start();
	manager->OnInteractionSelected(0, "custom");
	ASSERT_TRUE(WaitUntil([&] { return manager->GetWebDialog()->isVisible(); }, 2000));
	EXPECT_LT(clock.elapsed(), 2500);
	EXPECT_TRUE(Loads("custom").isEmpty());
	EXPECT_NE(Toast("InteractionLoading"), nullptr);
	// Its page still arrives, and then the toast goes.
	ASSERT_TRUE(WaitUntil([&] { return Loads("custom").size() == 1; }, 9000));
	EXPECT_TRUE(WaitUntil([&] { return !Toast("InteractionLoading"); }));
	EXPECT_EQ(Toast("InteractionWarning"), nullptr);
}

TEST_F(InteractionDialogsTest, APageOpeningWindowsInALoopFreezesNothing)
{
	QJsonArray modules{Module("loop", "window-loop")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 1));
	BasicWebInteract *dialog = Open(0);
	ASSERT_NE(dialog, nullptr);
	const QPoint place = dialog->pos();

	// The event loop keeps turning while the page asks for window after window.
	QElapsedTimer clock;
	clock.start();
	qint64 last = 0;
	qint64 longestGap = 0;
	QTimer tick;
	QObject::connect(&tick, &QTimer::timeout, [&] {
		longestGap = std::max(longestGap, clock.elapsed() - last);
		last = clock.elapsed();
	});
	tick.start(10);
	// Measured while the page opens its first fifty windows.
	EXPECT_TRUE(WaitUntil(
	    [&] { return RunScript(dialog->GetView()->page(), "window.korvoOpened").toInt() > 50; },
	    15000));
	tick.stop();
	EXPECT_LT(longestGap, 1500);

	EXPECT_LE(dialog->findChildren<BasicWebInteract *>().size(), 1);
	EXPECT_EQ(dialog->pos(), place);
	CloseWebDialog();
}

TEST_F(InteractionDialogsTest, TheHandoutsDownloadGoesToTheDesktop)
{
	QJsonArray modules{Module("handout", "handout")};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 1));
	BasicWebInteract *dialog = Open(0);
	ASSERT_NE(dialog, nullptr);
	RunScript(dialog->GetView()->page(), "document.getElementById('download').click()");
	ASSERT_TRUE(WaitUntil([&] { return desktop.opened.size() == 1; }));
	EXPECT_EQ(desktop.opened.first().path(), "/standin/interaction/files/handout.txt");
}

// Only an https:// page opens: a file, or a page over plain HTTP, is refused and the host
// is warned.
TEST_F(InteractionDialogsTest, AModuleWhoseAddressIsNoWebPageIsNotOpened)
{
	const QString plainPage = "http://" + QString::fromStdString(service.ApiHost()) +
				  "/standin/interaction/pages/vote";
	QJsonArray modules{Module("local", "file:///etc/passwd"), Module("plain", plainPage)};
	ASSERT_NO_FATAL_FAILURE(StartRoom(&modules, 2));
	const struct {
		int id;
		const char *code;
		const char *scheme;
	} cases[] = {{0, "local", "file"}, {1, "plain", "http"}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.code);
		LogCapture log;
		manager->OnInteractionSelected(c.id, c.code);
		EXPECT_EQ(manager->GetWebDialog(), nullptr);
		EXPECT_NE(Toast("InteractionWarning"), nullptr);
		EXPECT_TRUE(log.Contains("[Interaction]: module " + std::to_string(c.id) +
					 " has no web page to open (scheme \"" + c.scheme + "\")"));
	}
}

} // namespace

#include "InteractionDialogsTest.moc"
