#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "FullScreenWidget.h"
#include "OBSApp.h"
#include "QStringPrinter.h"
#include "RoomFixture.h"
#include "ScreenshotFolder.h"
#include "StatusButton.h"

#include <QColor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{

constexpr QRgb kClassViewColour = 0x2a5c8a;
constexpr QRgb kMainViewColour = 0x7a3e8c;

// The class view of the document-centred main window: its own control bar comes and goes.
class ClassView : public QLabel, public ClassViewControlBar
{
	Q_OBJECT

public:
	QList<bool> controlCalls;
	QList<int> pageSteps;

	void TurnPage(int step) override { pageSteps << step; }

public slots:
	void OnShowControl(bool show) override { controlCalls << show; }
};

// Stands in for the vertical strip of tiles: it holds the main view while it lives.
class TestStrip : public QWidget
{
public:
	TestStrip(QBoxLayout *host, QWidget *mainView, QWidget *parent)
	    : QWidget(parent), host(host), mainView(mainView)
	{
		host->removeWidget(mainView);
		(new QVBoxLayout(this))->addWidget(mainView);
	}
	~TestStrip() override
	{
		host->addWidget(mainView);
		mainView->show();
	}
	static QWidget *Make(QBoxLayout *host, QWidget *mainView, QWidget *parent)
	{
		return new TestStrip(host, mainView, parent);
	}

private:
	QBoxLayout *host;
	QWidget *mainView;
};

// A window holding the class view in one layout and the main view in another, as the
// document-centred main window does, and its local user signed in as the host.
class FullScreenWidgetTest : public RoomStateFixture
{
protected:
	void SetUp() override
	{
		RoomStateFixture::SetUp();
		SignIn("teacher");
		auto *column = new QVBoxLayout(&window);
		classLayout = new QVBoxLayout;
		hostLayout = new QVBoxLayout;
		column->addLayout(classLayout);
		column->addLayout(hostLayout);
		classView = new ClassView;
		classView->setText("Class view");
		classView->setAlignment(Qt::AlignCenter);
		// Colours of their own, for the screenshot to find them by.
		classView->setStyleSheet(QStringLiteral("background-color: %1;")
					     .arg(QColor(kClassViewColour).name()));
		classLayout->addWidget(classView);
		mainView = new QLabel("Main view");
		mainView->setStyleSheet(QStringLiteral("background-color: %1;")
					    .arg(QColor(kMainViewColour).name()));
		hostLayout->addWidget(mainView);
		window.resize(640, 480);
		window.show();
		FullScreenWidget::SetStripFactory(&TestStrip::Make);
	}
	void TearDown() override
	{
		FullScreenWidget::SetStripFactory(nullptr);
		RoomStateFixture::TearDown();
	}
	// Texts of the toasts shown over the class view since the last call.
	QStringList NewToasts()
	{
		QStringList texts;
		for (BasicTips *tip : classView->findChildren<BasicTips *>()) {
			if (seenTips.contains(tip))
				continue;
			seenTips.insert(tip);
			for (QLabel *label : tip->findChildren<QLabel *>()) {
				if (!label->text().isEmpty())
					texts << label->text();
			}
		}
		return texts;
	}
	StatusButton *Button(FullScreenWidget &view, const char *name)
	{
		return view.findChild<StatusButton *>(name);
	}

	QWidget window;
	QVBoxLayout *classLayout = nullptr;
	QVBoxLayout *hostLayout = nullptr;
	ClassView *classView = nullptr;
	QLabel *mainView = nullptr;
	QSet<BasicTips *> seenTips;
};

} // namespace

TEST_F(FullScreenWidgetTest, EscapeClosesAndTheViewsGoBack)
{
	auto *view = new FullScreenWidget(classLayout, classView, hostLayout, mainView);
	EXPECT_EQ(classView->parentWidget(), view);
	EXPECT_EQ(classLayout->count(), 0);
	EXPECT_EQ(mainView->parentWidget(), view->Strip());
	EXPECT_EQ(classView->controlCalls, QList<bool>({false}));

	// Escape released where the keyboard is, on the class view.
	QTimer::singleShot(200, [&] {
		ASSERT_TRUE(view->isVisible());
		QTest::keyClick(classView, Qt::Key_Escape);
	});
	view->exec();
	EXPECT_FALSE(view->isVisible());
	delete view;

	EXPECT_EQ(classLayout->indexOf(classView), 0);
	EXPECT_EQ(classView->parentWidget(), &window);
	EXPECT_EQ(classView->controlCalls, QList<bool>({false, true}));
	EXPECT_EQ(hostLayout->indexOf(mainView), 0);
	EXPECT_TRUE(mainView->isVisible());
}

TEST_F(FullScreenWidgetTest, HidingTheStripMovesTheButtonsToTheScreenEdge)
{
	FullScreenWidget view(classLayout, classView, hostLayout, mainView);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
	int screenWidth = view.screen()->geometry().width();
	QRect screen = view.screen()->geometry();
	ASSERT_TRUE(QTest::qWaitFor([&] { return view.geometry() == screen; }));
	// Laid out for the screen's size.
	ASSERT_TRUE(QTest::qWaitFor([&] { return classView->width() == screenWidth - 225; }));
	StatusButton *hide = Button(view, "hideViewBtn");
	StatusButton *exit = Button(view, "exitFullBtn");
	ASSERT_TRUE(hide && exit);
	EXPECT_TRUE(hide->isVisible());
	EXPECT_EQ(hide->toolTip(), QTStr("HideVideoView"));
	EXPECT_EQ(classView->width(), screenWidth - 225);
	EXPECT_EQ(view.Strip()->width(), 225);
	EXPECT_EQ(hide->x(), screenWidth - 225 - 8);
	EXPECT_EQ(hide->y(), (view.height() - 60) / 2);
	EXPECT_EQ(exit->x(), screenWidth - 225 - 36 - 18);
	EXPECT_EQ(exit->y(), 10);
	// The view covers the screen, on top: the class view on the left, the main view in
	// the strip on the right.
	const QRect left(0, 0, screenWidth - 225 - 60, view.height());
	const QRect strip(screenWidth - 225, 0, 225, view.height());
	EXPECT_EQ(ScreenshotFolder().TakeShowing(
		      &view, "full-screen-class-view",
		      {{kClassViewColour, 0.9, "the class view", left},
		       {kMainViewColour, 0.2, "the main view in the strip", strip}})
		      .toStdString(),
		  "");

	QTest::mouseClick(hide, Qt::LeftButton);
	EXPECT_FALSE(view.Strip()->isVisible());
	EXPECT_EQ(hide->toolTip(), QTStr("ShowVideoView"));
	EXPECT_EQ(hide->x(), screenWidth - 8);
	EXPECT_EQ(exit->x(), screenWidth - 36 - 18);

	QTest::mouseClick(hide, Qt::LeftButton);
	EXPECT_TRUE(view.Strip()->isVisible());
	EXPECT_EQ(hide->x(), screenWidth - 225 - 8);

	QTest::mouseClick(exit, Qt::LeftButton);
	EXPECT_FALSE(view.isVisible());
}

// The class view's page shows the teacher's name in its bottom-right corner (12 from the
// right, 10 from the bottom, as the player page puts it): the exit button leaves it in
// sight, beside the strip and with the strip hidden.
TEST_F(FullScreenWidgetTest, TheExitButtonLeavesTheTeachersNameInSight)
{
	auto *name = new QLabel(QStringLiteral("Teacher C"), classView);
	FullScreenWidget view(classLayout, classView, hostLayout, mainView);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
	const int screenWidth = view.screen()->geometry().width();
	ASSERT_TRUE(QTest::qWaitFor([&] { return classView->width() == screenWidth - 225; }));
	StatusButton *hide = Button(view, "hideViewBtn");
	StatusButton *exit = Button(view, "exitFullBtn");
	ASSERT_TRUE(hide && exit);
	auto nameOnScreen = [&] {
		name->adjustSize();
		name->move(classView->width() - 12 - name->width(),
			   classView->height() - 10 - name->height());
		return QRect(name->mapToGlobal(QPoint(0, 0)), name->size());
	};
	const QRect exitOnScreen(exit->mapToGlobal(QPoint(0, 0)), exit->size());
	EXPECT_FALSE(exitOnScreen.intersects(nameOnScreen()));
	EXPECT_TRUE(view.geometry().contains(exitOnScreen));

	QTest::mouseClick(hide, Qt::LeftButton);
	EXPECT_EQ(exit->x(), screenWidth - 36 - 18);
	EXPECT_FALSE(QRect(exit->mapToGlobal(QPoint(0, 0)), exit->size()).intersects(nameOnScreen()));
}

TEST_F(FullScreenWidgetTest, PageKeysAnywhereInTheFullScreenTurnTheClassViewsPages)
{
	FullScreenWidget view(classLayout, classView, hostLayout, mainView);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
	// A widget of the class view's own has the keyboard, as the player's page does.
	auto *page = new QLabel("page", classView);
	page->setFocusPolicy(Qt::StrongFocus);
	page->setFocus();
	struct Case {
		QWidget *target;
		Qt::Key key;
		Qt::KeyboardModifiers modifiers;
		QList<int> steps;
	} cases[] = {
	    {page, Qt::Key_Right, Qt::NoModifier, {1}},
	    {page, Qt::Key_Down, Qt::NoModifier, {1}},
	    {page, Qt::Key_PageDown, Qt::NoModifier, {1}},
	    {page, Qt::Key_Space, Qt::NoModifier, {1}},
	    {page, Qt::Key_Left, Qt::NoModifier, {-1}},
	    {page, Qt::Key_Up, Qt::NoModifier, {-1}},
	    {page, Qt::Key_PageUp, Qt::NoModifier, {-1}},
	    {page, Qt::Key_Backspace, Qt::NoModifier, {-1}},
	    {page, Qt::Key_Space, Qt::ShiftModifier, {-1}},
	    {&view, Qt::Key_Right, Qt::NoModifier, {1}},
	    {page, Qt::Key_A, Qt::NoModifier, {}},
	    {mainView, Qt::Key_Right, Qt::NoModifier, {1}},
	};
	for (const Case &c : cases) {
		classView->pageSteps.clear();
		QTest::keyClick(c.target, c.key, c.modifiers);
		EXPECT_EQ(classView->pageSteps, c.steps) << "key " << std::hex << int(c.key);
	}
	// Outside the full screen the keys are left alone.
	classView->pageSteps.clear();
	QTest::keyClick(&window, Qt::Key_Right);
	EXPECT_TRUE(classView->pageSteps.isEmpty());
}

TEST_F(FullScreenWidgetTest, ToastsOnlyWhenTheLocalStateChanges)
{
	FullScreenWidget view(classLayout, classView, hostLayout, mainView);
	EngineEventObserve *hub = EngineEventObserve::Instance();
	struct Step {
		std::function<void()> post;
		QStringList toasts;
	} steps[] = {
	    {[&] { hub->PostLocalMuteVideo(false); }, {}},
	    {[&] { hub->PostLocalMuteVideo(true); }, {QTStr("CaptureVideoMuted")}},
	    {[&] { hub->PostLocalMuteVideo(false); }, {QTStr("CaptureVideoOpend")}},
	    {[&] { hub->PostLocalMuteAudio(true); }, {QTStr("RecordAudioMuted")}},
	    {[&] { hub->PostLocalMuteAudio(true); }, {}},
	    {[&] { hub->PostLocalDrawAccess(1); }, {QTStr("HasDrawAccess")}},
	    // The stored level came from the draw event: the same level says nothing.
	    {[&] { hub->PostLocalMasterAccess(1); }, {}},
	    {[&] { hub->PostLocalMasterAccess(3); }, {QTStr("HasMasterAccess")}},
	    {[&] { hub->PostLocalMasterAccess(0); }, {QTStr("DelMasterAccess")}},
	    {[&] { hub->PostLocalDrawAccess(2); }, {QTStr("DelDrawAcess")}},
	};
	int n = 0;
	for (const Step &step : steps) {
		step.post();
		EXPECT_EQ(NewToasts(), step.toasts) << n++;
	}
}

#include "FullScreenWidgetTest.moc"
