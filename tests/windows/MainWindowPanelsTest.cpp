#include "MainWindowTest.h"
#include "CameraProperties.h"
#include "EventLoopWait.h"
#include "FViewContainWidget.h"
#include "HViewContainWidget.h"
#include "ImageProperties.h"
#include "OBSApp.h"
#include "OutputControlWidget.h"
#include "OutputStatisWidget.h"
#include "RoomManager.h"
#include "SourceControlWidget.h"
#include "SourceOperations.h"
#include "SourcePanelHost.h"
#include "SourceRows.h"
#include "TextProperties.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <enginekit/testing/EngineProbe.h>

#include <jansson.h>

#include <algorithm>
#include <functional>

// The window with its neighbours: the scene and source panel's calls by name, the saved
// scene order, the property panels, the stage's tiles around the preview and editing in
// the preview.
namespace
{

TEST_F(MainWindowTest, TheScenePanelReachesTheWindowByName)
{
	OpenWindow();
	BasicPreview *preview = window->GetPreview();
	// An empty scene: the preview shows its placeholder until the scene gets a source.
	EXPECT_TRUE(ProcessEventsUntil([&] { return preview->GetPlaceholder() != nullptr; }));
	// On the screen too, over the canvas's black.
	EXPECT_TRUE(QTest::qWaitFor(
	    [&] {
		    const QImage shot = GrabPreview();
		    int lit = 0;
		    for (int y = 0; y < shot.height(); y += 4)
			    for (int x = 0; x < shot.width(); x += 4)
				    lit += qGray(shot.pixel(x, y)) > 60;
		    return lit > 20;
	    },
	    5000));
	window->AddSourceById("text_gdiplus");
	EXPECT_TRUE(ProcessEventsUntil([&] { return preview->GetPlaceholder() == nullptr; }));

	OBSSceneItem item = window->GetSelectedSceneItem();
	ASSERT_TRUE(item);
	// The selected item's property panel under the preview, by its kind; none for a window.
	auto *propertyFrame = window->findChild<QFrame *>("propertyFrame");
	EXPECT_TRUE(QMetaObject::invokeMethod(window, "OnSelectSceneItem",
					      Q_ARG(OBSSceneItem, item), Q_ARG(bool, true)));
	EXPECT_EQ(propertyFrame->findChildren<TextProperties *>().size(), 1);
	EXPECT_FALSE(propertyFrame->isHidden());
	// Whatever the selection, the band keeps its space and the preview stays where it is.
	auto laidOut = [&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
		QCoreApplication::processEvents();
		return preview->geometry();
	};
	const QRect place = laidOut();
	auto previewStays = [&] { return laidOut() == place; };
	window->Sources()->AddImage(WriteImage("panel.png"));
	QMetaObject::invokeMethod(window, "OnSelectSceneItem", Q_ARG(OBSSceneItem, Item("panel.png")),
				  Q_ARG(bool, true));
	EXPECT_EQ(propertyFrame->findChildren<TextProperties *>().size(), 0);
	EXPECT_EQ(propertyFrame->findChildren<ImageProperties *>().size(), 1);
	EXPECT_TRUE(previewStays()) << "an image's panel";
	AddTestCamera();
	QMetaObject::invokeMethod(window, "OnSelectSceneItem", Q_ARG(OBSSceneItem, Item("Test Camera")),
				  Q_ARG(bool, true));
	EXPECT_EQ(propertyFrame->findChildren<CameraProperties *>().size(), 1);
	EXPECT_EQ(propertyFrame->findChildren<ImageProperties *>().size(), 0);
	EXPECT_TRUE(previewStays()) << "a camera's panel";
	window->Sources()->AddWindowCapture("[term] shell", "0x1");
	QMetaObject::invokeMethod(window, "OnSelectSceneItem",
				  Q_ARG(OBSSceneItem, Item("[term] shell")), Q_ARG(bool, true));
	EXPECT_TRUE(propertyFrame->findChildren<QWidget *>().isEmpty());
	EXPECT_FALSE(propertyFrame->isHidden());
	EXPECT_TRUE(previewStays()) << "no panel";

	EXPECT_TRUE(QMetaObject::invokeMethod(window, "OnMediaPlayStatus", Q_ARG(bool, true)));
	EXPECT_TRUE(QMetaObject::invokeMethod(window, "OnSceneIsEmpty", Q_ARG(bool, true)));
	EXPECT_TRUE(preview->GetPlaceholder());
	EXPECT_TRUE(QMetaObject::invokeMethod(window, "OnSceneIsEmpty", Q_ARG(bool, false)));
	EXPECT_FALSE(preview->GetPlaceholder());

	// The panels' host: drawing on the scene puts the preview in interaction mode.
	SourcePanelHost *host = GetSourcePanelHost();
	ASSERT_EQ(host, static_cast<SourcePanelHost *>(window.data()));
	host->SetPreviewInteractive(true);
	EXPECT_TRUE(preview->IsEditingDisabled());
	EXPECT_TRUE(host->IsPreviewInteractive());
	host->SetPreviewInteractive(false);
	EXPECT_FALSE(preview->IsEditingDisabled());

	// Saved when the panel asks, off the window's thread: the collection holds the text
	// source.
	EngineProbe::ClearCalls();
	QFile::remove(CollectionPath());
	EXPECT_TRUE(QMetaObject::invokeMethod(window, "OnSaveProject"));
	EXPECT_TRUE(EngineProbe::WasCalled("SaveAllSourcesInBackground"));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    QFile collection(CollectionPath());
		    return collection.open(QIODevice::ReadOnly) &&
			   collection.readAll().contains(KindName("text_gdiplus").toUtf8());
	    },
	    5000));
}

TEST_F(MainWindowTest, TheLeftColumnKeepsOneWidthAndShowsItsTextsWhole)
{
	OpenWindow();
	auto *left = window->findChild<QFrame *>("leftFrame");
	ASSERT_TRUE(left);
	OutputControlWidget *control = window->OutputControl();
	QPushButton *button = control->StreamButton();
	auto *network = control->Statis()->findChild<QLabel *>("networkLabel");
	ASSERT_TRUE(network);
	auto laidOut = [&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
		QCoreApplication::processEvents();
	};
	laidOut();
	const int width = left->width();
	// What the column shows, step by step: the live's clock, the network's words, a band
	// under the preview, and the way back.
	const struct {
		const char *what;
		std::function<void()> step;
	} steps[] = {
	    {"live an hour", [&] { control->OnLiveStart(3723000); }},
	    {"excellent", [&] { control->Statis()->OnRTCNeworkQuality(1); }},
	    {"testing", [&] { control->Statis()->OnCDNStreamStats(1500, 0.4, false, 2); }},
	    {"a camera's band", [&] { AddTestCamera(); }},
	    {"the live over", [&] { control->OnLiveStop(); }},
	};
	for (const auto &state : steps) {
		state.step();
		laidOut();
		EXPECT_EQ(left->width(), width) << state.what;
		EXPECT_GE(button->width(), button->sizeHint().width())
		    << state.what << ": " << button->text().toStdString();
		EXPECT_GE(network->width(),
			  network->fontMetrics().horizontalAdvance(network->text()))
		    << state.what << ": " << network->text().toStdString();
	}
	EXPECT_TRUE(window->findChild<CameraProperties *>());
}

TEST_F(MainWindowTest, TheNextStartShowsTheScenesInTheirSavedOrder)
{
	OpenWindow();
	SourceControlWidget *panel = window->SourceControl();
	panel->on_addScenes_clicked();
	panel->on_addScenes_clicked();
	ASSERT_TRUE(ProcessEventsUntil([&] { return panel->SceneCount() == 3; }));
	auto rowNames = [this]() {
		QStringList names;
		auto *list = window->SourceControl()->findChild<QListWidget *>("sceneList");
		for (int i = 0; list && i < list->count(); ++i)
			if (obs_source_t *source = SourceOfRow(list->item(i)))
				names << QString::fromUtf8(obs_source_get_name(source));
		return names;
	};
	// The rows in an order that is not the order the scenes were made in.
	QStringList order = rowNames();
	std::reverse(order.begin(), order.end());
	OBSDataArrayAutoRelease array = obs_data_array_create();
	for (const QString &name : order) {
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "name", name.toUtf8().constData());
		obs_data_array_push_back(array, entry);
	}
	window->SortScenesByNames(array);
	ASSERT_EQ(rowNames(), order);
	CloseWindow();

	// The engine hands the stored order to the window while the scenes load.
	SignIn();
	EngineProbe::ClearCalls();
	OpenWindow();
	EXPECT_TRUE(EngineProbe::WasCalled("LoadSceneSources"));
	EXPECT_EQ(rowNames(), order);
}

TEST_F(MainWindowTest, TheStageTilesStandInAStripOverThePreviewOrInAGrid)
{
	OpenWindow();
	BasicPreview *preview = window->GetPreview();
	QPointer<HViewContainWidget> strip = window->findChild<HViewContainWidget *>();
	ASSERT_TRUE(strip);
	QWidget *page = window->MainWidget()->widget(0);
	// The property band keeps its place under the preview, panel or not.
	const QWidget *band = window->findChild<QFrame *>("propertyFrame");
	ASSERT_TRUE(band);
	EXPECT_TRUE(band->isVisible());
	// The local user alone: no strip, the preview takes the page over the band.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return preview->height() == page->height() - band->height(); }));
	EXPECT_EQ(band->height(), 120);
	EXPECT_EQ(strip->height(), 0);

	// A guest joins the stage (the hub's event to the container): the strip is 81 high
	// over the preview.
	json_t *guest = json_object();
	json_object_set_new(guest, "userId", json_string("g1"));
	json_object_set_new(guest, "userType", json_string("guest"));
	json_object_set_new(guest, "nick", json_string("Guest"));
	SharedUserPtr user = RoomManager::GetInstance()->ParseUser("g1", guest);
	json_decref(guest);
	ASSERT_TRUE(user);
	user->SetRtcUid("g1");
	ASSERT_TRUE(QMetaObject::invokeMethod(strip, "OnAddRtcUser", Q_ARG(SharedUserPtr, user)));
	ASSERT_TRUE(ProcessEventsUntil([&] { return strip->GetViewCount() == 2; }));
	EXPECT_TRUE(ProcessEventsUntil([&] {
		return strip->height() == 81 &&
		       preview->height() == page->height() - 81 - band->height();
	}));

	// The grid holds the preview among the tiles and fills the page.
	QMetaObject::invokeMethod(window, "OnAdjustVideoView", Q_ARG(int, 2));
	EXPECT_TRUE(strip.isNull());
	auto *grid = window->findChild<FViewContainWidget *>();
	ASSERT_TRUE(grid);
	ASSERT_TRUE(QMetaObject::invokeMethod(grid, "OnAddRtcUser", Q_ARG(SharedUserPtr, user)));
	EXPECT_EQ(grid->GetViewCount(), 2);
	EXPECT_TRUE(ProcessEventsUntil([&] { return grid->isAncestorOf(preview); }));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return grid->height() == page->height() - band->height(); }));

	// No container in any other mode: the preview is back on the page by itself.
	QMetaObject::invokeMethod(window, "OnAdjustVideoView", Q_ARG(int, 1));
	EXPECT_FALSE(window->findChild<ViewContainWidget *>());
	EXPECT_EQ(preview->parentWidget(), page);
	EXPECT_TRUE(preview->isVisible());
}

TEST_F(MainWindowTest, ThePreviewSelectsAndMovesTheItemsOfTheWindowsScene)
{
	OpenWindow();
	BasicPreview *preview = window->GetPreview();
	window->Sources()->AddImage(WriteImage("a.png"));
	window->Sources()->AddImage(WriteImage("b.png"));
	OBSSceneItem a = Item("a.png");
	OBSSceneItem b = Item("b.png");
	ASSERT_TRUE(a && b);
	vec2 pos;
	vec2_set(&pos, 400.0f, 300.0f);
	obs_sceneitem_set_pos(a, &pos);
	// The window tells the preview where it draws the canvas.
	ASSERT_TRUE(ProcessEventsUntil([&] { return preview->CanvasScale() > 0.0f; }));

	// The mouse at a canvas position, as the preview's widget receives it.
	auto send = [&](QEvent::Type type, float x, float y, Qt::MouseButton button,
			Qt::MouseButtons held) {
		const qreal ratio = preview->devicePixelRatioF();
		const QPointF at((preview->CanvasOriginX() + x * preview->CanvasScale()) / ratio,
				 (preview->CanvasOriginY() + y * preview->CanvasScale()) / ratio);
		QMouseEvent event(type, at, preview->mapToGlobal(at.toPoint()), button, held,
				  Qt::ControlModifier);
		QApplication::sendEvent(preview, &event);
	};
	send(QEvent::MouseButtonPress, 420, 320, Qt::LeftButton, Qt::LeftButton);
	send(QEvent::MouseButtonRelease, 420, 320, Qt::LeftButton, Qt::NoButton);
	// The scene panel follows the preview's selection.
	EXPECT_TRUE(ProcessEventsUntil([&] { return window->GetSelectedSceneItem() == a; }));
	EXPECT_FALSE(obs_sceneitem_selected(b));

	// A drag (Ctrl: no snapping) moves it by as much as the mouse went on the canvas.
	send(QEvent::MouseButtonPress, 420, 320, Qt::LeftButton, Qt::LeftButton);
	send(QEvent::MouseMove, 470, 340, Qt::NoButton, Qt::LeftButton);
	send(QEvent::MouseMove, 520, 360, Qt::NoButton, Qt::LeftButton);
	send(QEvent::MouseButtonRelease, 520, 360, Qt::LeftButton, Qt::NoButton);
	obs_sceneitem_get_pos(a, &pos);
	EXPECT_NEAR(pos.x, 500.0f, 2.0f);
	EXPECT_NEAR(pos.y, 340.0f, 2.0f);
}

} // namespace
