#include "MainWindowTest.h"
#include "BaicWindowCaptrue.h"
#include "BasicTips.h"
#include "DataFiles.h"
#include "EngineEventObserve.h"
#include "EventLoopWait.h"
#include "FileNoticeBox.h"
#include "LargePicture.h"
#include "MainWindowGeometry.h"
#include "MonitorLiveDialog.h"
#include "InputVolumeControl.h"
#include "OBSApp.h"
#include "OutputSelectDialog.h"
#include "PreviewRenderer.h"
#include "RoomManager.h"
#include "SourceControlWidget.h"
#include "ShownText.h"
#include "SmallDisk.h"
#include "SourceOperations.h"
#include "TitleBar.h"
#include "ToolButton.h"
#include "UsersTabWidget.h"
#include "ViewTestSources.h"
#include "WidgetHelpers.h"

#include <QDataStream>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <enginekit/ItemGeometry.h>
#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <util/config-file.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{

TEST_F(MainWindowTest, WindowOpensAtTheGeometryOfItsScreen)
{
	OpenWindow(false);
	const QSize screen = QGuiApplication::primaryScreen()->size();
	EXPECT_EQ(window->geometry(), ComputeMainWindowGeometry(screen).frame);
	if (screen == QSize(1366, 768)) {
		EXPECT_EQ(window->geometry(), QRect(203, 24, 960, 720));
	} else if (screen == QSize(800, 600)) {
		EXPECT_EQ(window->geometry(), QRect(26, 20, 747, 560));
	}
	EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
	EXPECT_EQ(window->windowTitle(), QTStr("RevaVeruvoviz") + "(window64)4.3.1");
}

TEST_F(MainWindowTest, EngineStartsWithTheSevenStartStringsThenTheRoomAndThePreview)
{
	OpenWindow();
	const std::string expected = "InitEngine(RevaVeruvoviz.ini,Scene 1,Mic/Aux,Desktop Audio,"
				     "revaveruvoviz-100001," +
				     GetDefaultVideoSavePath() + ",Landscape)";
	EXPECT_TRUE(EngineProbe::WasCalled(expected));
	EXPECT_TRUE(window->IsEngineStarted());
	EXPECT_TRUE(RoomManager::GetInstance()->IsRoomStarted());
	EXPECT_TRUE(window->HasBackdrop());
	EXPECT_TRUE(window->isVisible());
	EXPECT_TRUE(window->GetTitleBar()->findChild<QPushButton *>("maximize")->isChecked());
	// The room's output mode reached the window: the audio controls stand in the column.
	EXPECT_TRUE(ProcessEventsUntil([&] { return !Events("OnOutputModeChanged").isEmpty(); }));
	EXPECT_TRUE(window->findChild<InputVolumeControl *>());
	EXPECT_EQ(window->SourceControl()->SceneCount(), 1);
}

TEST_F(MainWindowTest, AFailedEngineStartShowsItsMessageAndStartsNoRoom)
{
	// The engine cannot make its profile folder: a file stands where it goes.
	QDir().mkpath(roots->configFile(""));
	QFile blocker(roots->configFile("profiles"));
	ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
	blocker.close();
	QDir().mkpath(roots->configFile("sources"));
	QFile collection(CollectionPath());
	ASSERT_TRUE(collection.open(QIODevice::WriteOnly));
	collection.write("{\"kept\": true}");
	collection.close();

	QString message;
	AnswerMessage(QDialogButtonBox::Ok, &message);
	OpenWindow(false)->InitWindow();
	EXPECT_EQ(message, QTStr("InitEngineFailed"));
	EXPECT_FALSE(window->IsEngineStarted());
	EXPECT_FALSE(RoomManager::GetInstance()->IsRoomStarted());
	EXPECT_FALSE(window->HasBackdrop());
	EXPECT_TRUE(window->isVisible());

	// Closing ends cleanly and leaves the stored collection as it was.
	CloseWindow();
	EXPECT_TRUE(window.isNull());
	ASSERT_TRUE(collection.open(QIODevice::ReadOnly));
	EXPECT_EQ(collection.readAll(), QByteArray("{\"kept\": true}"));
}

TEST_F(MainWindowTest, SourcesAddedThroughTheMenusShowInTheListAndThePreview)
{
	OpenWindow();
	BasicPreview *preview = window->GetPreview();

	// The camera button adds the first camera, the Test Camera, over the whole canvas.
	ChooseFirstCamera();
	window->findChild<ToolButton *>("addCamera")->click();
	ASSERT_TRUE(Item("Test Camera"));
	EXPECT_EQ(window->UsersTab()->CurrentTab(), int(UsersTabWidget::SourcesTab));
	const QRect previewArea(QPoint(0, 0), preview->size());
	EXPECT_TRUE(
	    QTest::qWaitFor([&] { return ShowsColourBars(GrabPreview(), previewArea); }, 10000));

	// A screen through the screen button's menu; then a window through its picker.
	ChooseFromMenu(QTStr("MonitorCapture"));
	window->findChild<ToolButton *>("addMonitor")->click();
	EXPECT_TRUE(Item(KindName("monitor_capture").toUtf8()));
	ChooseFromMenu(QTStr("WindowCapture"));
	WhenShown<BaicWindowCaptrue>([](BaicWindowCaptrue *picker) {
		ASSERT_GT(picker->WindowList()->count(), 0);
		picker->findChild<QDialogButtonBox *>("buttonBox")
		    ->button(QDialogButtonBox::Ok)
		    ->click();
	});
	window->findChild<ToolButton *>("addMonitor")->click();
	EXPECT_TRUE(ProcessEventsUntil([&] { return SourceCount() == 3; }));

	// An image and a text through the scene panel's add menu.
	const QString image = WriteImage("logo.png");
	ChooseFromMenu(KindName("image_source"));
	ChooseFile(image);
	QMetaObject::invokeMethod(window, "OnAddSourcesMenu", Q_ARG(QPoint, QPoint(900, 300)));
	EXPECT_TRUE(Item("logo.png"));
	ChooseFromMenu(KindName("text_gdiplus"));
	QMetaObject::invokeMethod(window, "OnAddSourcesMenu", Q_ARG(QPoint, QPoint(900, 300)));
	EXPECT_TRUE(Item(KindName("text_gdiplus").toUtf8()));

	// A media file as the play-list plays it (the media button opens the play-list).
	const QString media = files.filePath("clip.mp4");
	QFile(media).open(QIODevice::WriteOnly);
	window->PlayMedia(media, true);
	EXPECT_TRUE(Item(KindName("ffmpeg_source").toUtf8()));

	EXPECT_EQ(SourceCount(), 6);
	for (const QString &name : ItemNames()) {
		OBSSceneItem item = Item(name.toUtf8());
		ASSERT_TRUE(item) << name.toStdString();
		EXPECT_TRUE(obs_sceneitem_visible(item)) << name.toStdString();
	}
	// The preview shows the canvas, which the screen capture now covers.
	EXPECT_TRUE(QTest::qWaitFor(
	    [&] {
		    const QImage shot = GrabPreview();
		    return shot.pixelColor(shot.width() / 2, shot.height() / 2) != QColor(Qt::black);
	    },
	    15000));
}

// Channel 100002 draws on a canvas smaller than the Test Camera's picture: the new camera
// is fitted to the canvas, whole, not cut to its top-left corner.
TEST_F(MainWindowTest, ANewCameraIsFittedToASmallerCanvas)
{
	std::string message;
	ASSERT_EQ(RoomManager::GetInstance()->SyncLogin("100002", "top-t", "", message), 0)
	    << message;
	OpenWindow();
	AddTestCamera();
	OBSSceneItem camera = Item("Test Camera");
	ASSERT_TRUE(camera);
	obs_source_t *source = obs_sceneitem_get_source(camera);
	ASSERT_TRUE(ProcessEventsUntil([&] { return obs_source_get_width(source) > 0; }, 10000));
	obs_video_info canvas = {};
	ASSERT_TRUE(obs_get_video_info(&canvas));
	ASSERT_GT(obs_source_get_width(source), canvas.base_width) << "not a smaller canvas";

	matrix4 box;
	obs_sceneitem_get_box_transform(camera, &box);
	const float width = vec4_len(&box.x);
	const float height = vec4_len(&box.y);
	EXPECT_LE(width, float(canvas.base_width) + 0.5f);
	EXPECT_LE(height, float(canvas.base_height) + 0.5f);
	EXPECT_TRUE(width >= canvas.base_width - 0.5f || height >= canvas.base_height - 0.5f)
	    << width << "x" << height << " on " << canvas.base_width << "x" << canvas.base_height;
}

TEST_F(MainWindowTest, EachKindGetsAUniqueNameAndAScreenOrMediaOnlyOnce)
{
	OpenWindow();
	const QString image = WriteImage("pic.png");
	window->Sources()->AddImage(image);
	window->Sources()->AddImage(image);
	window->Sources()->AddWindowCapture("[term] shell", "0x1");
	window->Sources()->AddWindowCapture("[term] shell", "0x1");
	window->AddSourceById("text_gdiplus");
	window->AddSourceById("text_gdiplus");
	const QString text = KindName("text_gdiplus");
	EXPECT_EQ(ItemNames(), QStringList({text + " 1", text, "[term] shell 1", "[term] shell",
					    "pic.png 1", "pic.png"}));

	OBSDataAutoRelease settings =
	    obs_source_get_settings(obs_sceneitem_get_source(Item("[term] shell")));
	EXPECT_STREQ(obs_data_get_string(settings, "owner_name"), "term");
	EXPECT_STREQ(obs_data_get_string(settings, "window_name"), "shell");
	EXPECT_STREQ(obs_data_get_string(settings, "window"), "0x1");

	window->AddSourceById("monitor_capture");
	window->AddSourceById("monitor_capture");
	EXPECT_TRUE(WaitForToast(QTStr("Basic.MsgBox.ExistSource")));
	EXPECT_EQ(ItemNames().count(KindName("monitor_capture")), 1);
}

TEST_F(MainWindowTest, ASourceWithoutItsModuleIsRefusedWithAToast)
{
	OpenWindow();
	const int before = SourceCount();
	EXPECT_FALSE(window->Sources()->AddToCurrentScene("no_such_kind", "Ghost", nullptr));
	EXPECT_TRUE(WaitForToast(QTStr("Basic.MsgBox.SourceUnavailable")));
	EXPECT_EQ(SourceCount(), before);
	EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, MediaPlaysPausesAndAnotherFileGoesIntoTheSameItem)
{
	OpenWindow();
	auto mediaItem = [this]() {
		return window->SourceControl()->FindSceneItemByKind("ffmpeg_source", false);
	};
	window->PlayMedia("/videos/a.mp4", true);
	ASSERT_TRUE(mediaItem());
	QString path;
	bool playing = true;
	window->GetMediaState(path, playing);
	EXPECT_EQ(path, "/videos/a.mp4");

	// The same file pauses and plays in the source that holds it.
	window->PlayMedia("/videos/a.mp4", false);
	window->GetMediaState(path, playing);
	EXPECT_FALSE(playing);
	window->PlayMedia("/videos/a.mp4", true);
	window->GetMediaState(path, playing);
	EXPECT_TRUE(playing);
	EXPECT_EQ(path, "/videos/a.mp4");

	// Another file plays in the same item at once: the scene is never without it.
	OBSSceneItem item = mediaItem();
	window->PlayMedia("/videos/b.mp4", true);
	EXPECT_EQ(mediaItem(), item);
	window->GetMediaState(path, playing);
	EXPECT_EQ(path, "/videos/b.mp4");
	EXPECT_TRUE(playing);

	window->RemoveMediaItem();
	EXPECT_FALSE(mediaItem());
}

TEST_F(MainWindowTest, TheOutputModeDialogSwitchesModesAndChangesNothingWhenLeftAlone)
{
	OpenWindow();
	QPushButton *modeButton = window->GetTitleBar()->findChild<QPushButton *>("selectModeBtn");
	ASSERT_TRUE(modeButton->isVisible());
	ASSERT_TRUE(ProcessEventsUntil([&] { return !Events("OnOutputModeChanged").isEmpty(); }));

	struct Case {
		const char *picture;
		const char *closer;
		int mode;
		bool videoReset;
	} cases[] = {
	    {"recButton", "confirmBtn", OutputModeRecord, false}, // CDN to Record
	    {"rtcRadioBtn", "close", OutputModeRTC, true},        // Record to RTC
	    {"cdnButton", "confirmBtn", OutputModeCDN, true},     // RTC to CDN
	};
	for (const Case &c : cases) {
		EngineProbe::ClearCalls();
		recorder->clear();
		WhenShown<OutputSelectDialog>([c](OutputSelectDialog *dialog) {
			dialog->findChild<QAbstractButton *>(c.picture)->click();
			dialog->findChild<QPushButton *>(c.closer)->click();
		});
		modeButton->click();
		EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), c.mode);
		EXPECT_TRUE(
		    EngineProbe::WasCalled("ResetOutputMode(" + std::to_string(c.mode) + ")"));
		EXPECT_TRUE(ProcessEventsUntil([&] {
			return Events("OnOutputModeChanged") ==
			       QStringList({QString("i:%1").arg(c.mode)});
		})) << c.picture;
		EXPECT_EQ(EngineProbe::WasCalled("ResetVideo"), c.videoReset) << c.picture;
	}

	// Opened and closed without another choice: no call, no event.
	EngineProbe::ClearCalls();
	recorder->clear();
	WhenShown<OutputSelectDialog>(
	    [](OutputSelectDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
	modeButton->click();
	// The room's events reach the window through calls handed to this thread.
	ASSERT_TRUE(HandlePostedEvents(3));
	EXPECT_FALSE(EngineProbe::WasCalled("ResetOutputMode(0)"));
	EXPECT_TRUE(Events("OnOutputModeChanged").isEmpty());
}

// The sign-in gives the channel its first mode (CDN here); the host's choice of Record is
// kept, and the next start of the channel goes on recording.
TEST_F(MainWindowTest, TheRecordModeChosenIsKeptForTheNextStartOfTheChannel)
{
	OpenWindow();
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeCDN);
	WhenShown<OutputSelectDialog>([](OutputSelectDialog *dialog) {
		dialog->findChild<QAbstractButton *>("recButton")->click();
		dialog->findChild<QPushButton *>("confirmBtn")->click();
	});
	window->GetTitleBar()->findChild<QPushButton *>("selectModeBtn")->click();
	ASSERT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRecord);
	// The chat the window opened on gives way to the sources.
	ASSERT_TRUE(ProcessEventsUntil([&] { return window->SourceControl()->isVisible(); }));
	EXPECT_FALSE(window->findChild<QWidget *>("chatWebView")->isVisible());
	CloseWindow();

	SignIn();
	EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeCDN);
	OpenWindow();
	EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeRecord);
	ASSERT_TRUE(ProcessEventsUntil([&] {
		return Events("OnOutputModeChanged")
		    .contains(QString("i:%1").arg(OutputModeRecord));
	}));
	// The window as in Record mode: no live status, the sources' tab alone.
	EXPECT_TRUE(window->GetTitleBar()->findChild<QLabel *>("liveLabel")->isHidden());
	EXPECT_EQ(window->UsersTab()->CurrentTab(), int(UsersTabWidget::SourcesTab));

	// Back to CDN: kept as well.
	WhenShown<OutputSelectDialog>([](OutputSelectDialog *dialog) {
		dialog->findChild<QAbstractButton *>("cdnButton")->click();
		dialog->findChild<QPushButton *>("confirmBtn")->click();
	});
	window->GetTitleBar()->findChild<QPushButton *>("selectModeBtn")->click();
	CloseWindow();
	SignIn();
	OpenWindow();
	EXPECT_EQ(LiveCoreEngine::GetEngine()->GetOutputMode(), OutputModeCDN);
}

TEST_F(MainWindowTest, RecordModeKeepsOnlyTheSourcesTab)
{
	OpenWindow();
	UsersTabWidget *tabs = window->UsersTab();
	window->OnOutputModeChanged(OutputModeRecord);
	for (int tab : {0, 2, 3, 4})
		EXPECT_TRUE(tabs->TabButton(tab)->isHidden()) << tab;
	EXPECT_EQ(tabs->CurrentTab(), int(UsersTabWidget::SourcesTab));
	window->OnOutputModeChanged(OutputModeCDN);
	EXPECT_FALSE(tabs->TabButton(0)->isHidden());
	EXPECT_FALSE(tabs->TabButton(2)->isHidden());
	// Channel 100001 offers neither questions nor asking.
	EXPECT_TRUE(tabs->TabButton(3)->isHidden());
	EXPECT_TRUE(tabs->TabButton(4)->isHidden());
}

TEST_F(MainWindowTest, ClosingWhileLiveAsksAndTheNextStartShowsTheSavedScene)
{
	OpenWindow();
	AddTestCamera();
	window->AddSourceById("text_gdiplus");
	window->Sources()->AddImage(WriteImage("still.png"));
	const QStringList names = ItemNames();
	ASSERT_EQ(names.size(), 3);

	EngineProbe::ForceActive(1);
	QString question;
	AnswerMessage(QDialogButtonBox::Cancel, &question);
	window->close();
	EXPECT_TRUE(question.contains(QTStr("Basic.MsgBox.AskCloseLive")));
	ASSERT_FALSE(window.isNull());
	EXPECT_TRUE(window->isVisible());
	EXPECT_FALSE(window->IsClosing());

	EngineProbe::ClearCalls();
	AnswerMessage(QDialogButtonBox::Ok);
	CloseWindow();
	EXPECT_TRUE(window.isNull());
	EngineProbe::ForceActive(-1);
	// Saved once, however many save requests the shutdown raised.
	const std::vector<std::string> calls = EngineProbe::Calls();
	EXPECT_EQ(std::count(calls.begin(), calls.end(), "SaveAllSources"), 1);
	ASSERT_TRUE(QFile::exists(CollectionPath()));

	SignIn();
	OpenWindow();
	EXPECT_EQ(ItemNames(), names);
}

TEST_F(MainWindowTest, ADialogOpenAtCloseFinishesItsEditBeforeTheCollectionIsSaved)
{
	OpenWindow();
	// A scene-editing dialog whose own close handling adds what it edits.
	class EditingDialog : public QDialog
	{
	public:
		using QDialog::QDialog;
		std::function<void()> onClose;

	protected:
		void closeEvent(QCloseEvent *event) override
		{
			onClose();
			QDialog::closeEvent(event);
		}
	};
	auto *dialog = new EditingDialog(window);
	BasicLiveHelper *helper = window;
	dialog->onClose = [helper]() { helper->AddSourceById("text_gdiplus"); };
	dialog->show();
	CloseWindow();

	SignIn();
	OpenWindow();
	EXPECT_EQ(ItemNames(), QStringList({KindName("text_gdiplus")}));
}

TEST_F(MainWindowTest, ABrokenCollectionStartsWithTheDefaultSceneAndIsReplacedOnClose)
{
	QDir().mkpath(roots->configFile("sources"));
	QFile collection(CollectionPath());
	ASSERT_TRUE(collection.open(QIODevice::WriteOnly));
	collection.write("{ this is not json");
	collection.close();

	OpenWindow();
	EXPECT_TRUE(window->IsEngineStarted());
	EXPECT_EQ(window->SourceControl()->SceneCount(), 1);
	window->AddSourceById("text_gdiplus");
	CloseWindow();

	SignIn();
	OpenWindow();
	EXPECT_EQ(ItemNames(), QStringList({KindName("text_gdiplus")}));
}

// On a full disk the last save, at the close, fails: the host is told before the window
// goes, also when a failed save was told earlier, and the collection saved before stays.
TEST_F(MainWindowTest, AFailedSaveAtTheCloseIsToldBeforeTheWindowGoes)
{
	const QString folder = roots->configFile("sources");
	ASSERT_TRUE(QDir().mkpath(folder));
	SmallDisk disk(folder);
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	FileNoticeBox::Install();
	struct Uninstall {
		~Uninstall() { FileNoticeBox::Uninstall(); }
	} uninstall;
	OpenWindow();
	window->AddSourceById("text_gdiplus");
	auto read = [&] {
		QFile file(CollectionPath());
		return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
	};
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return read().contains(KindName("text_gdiplus").toUtf8()); }, 5000));
	const QByteArray saved = read();
	ASSERT_TRUE(disk.Fill());

	// A save on the full disk while the window is up: told once.
	const QString expected = QTStr("Basic.MsgBox.SaveFailed")
				     .arg(CollectionPath(), QTStr("Basic.MsgBox.DiskFull"));
	QStringList told;
	bool windowUp = false;
	auto answer = [&] {
		return WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			told << box->findChild<QLabel *>("label")->text();
			windowUp = window && window->isVisible();
			box->findChild<QDialogButtonBox *>("buttonBox")
			    ->button(QDialogButtonBox::Ok)
			    ->click();
		});
	};
	answer();
	window->AddSourceById("text_gdiplus");
	ASSERT_TRUE(ProcessEventsUntil([&] { return told.size() == 1; }, 5000));
	EXPECT_EQ(told[0], expected);

	// The close: told again, while the window is still there.
	answer();
	CloseWindow();
	ASSERT_EQ(told.size(), 2);
	EXPECT_EQ(told[1], expected);
	EXPECT_TRUE(windowUp) << "told after the window went";
	EXPECT_EQ(read(), saved);
}

// A picture larger than the engine's largest texture is refused by its header's size, with
// its reason, before anything of it is decoded: the window does not stall on it and the
// memory stays bounded, whether the host adds it or a source is made of it.
TEST_F(MainWindowTest, APictureLargerThanTheLargestTextureIsRefusedAtOnce)
{
	OpenWindow();
	const QString huge = files.filePath("scan 16000x12000.png");
	ASSERT_TRUE(WriteLargePicture(huge, 16000, 12000));
	const int before = SourceCount();
	const long long peakBefore = PeakResidentBytes();
	int steps = 0;
	const HoldUp stall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0)
			    window->Sources()->AddImage(huge);
		    return steps < 10;
	    },
	    20);
	EXPECT_TRUE(stall.Small()) << stall.Text();
	EXPECT_EQ(SourceCount(), before);
	EXPECT_TRUE(WaitForToast(QTStr("PictureTooLarge")
				     .arg("scan 16000x12000.png")
				     .arg(16000)
				     .arg(12000)
				     .arg(8192)));

	// The engine's picture source refuses it too: nothing to show, nothing decoded.
	OBSSourceAutoRelease source;
	steps = 0;
	const HoldUp engineStall = LongestHoldUpWhile(
	    [&] {
		    if (steps++ == 0) {
			    OBSDataAutoRelease settings = obs_data_create();
			    obs_data_set_string(settings, "file", huge.toUtf8().constData());
			    source = obs_source_create("image_source", "huge", settings, nullptr);
		    }
		    return steps < 10;
	    },
	    20);
	EXPECT_TRUE(engineStall.Small()) << engineStall.Text();
	ASSERT_TRUE(source);
	EXPECT_EQ(obs_source_get_width(source), 0u);
	EXPECT_LT(PeakResidentBytes() - peakBefore, 256ll << 20);
}

// A picture as large as the largest texture on a side, either way, is added and shows at
// its size; one pixel more is refused with its reason.
TEST_F(MainWindowTest, APictureAsLargeAsTheLargestTextureIsAdded)
{
	OpenWindow();
	for (const TextureEdgeSize &c : textureEdgeSizes) {
		const QString name = QString("strip %1x%2.png").arg(c.width).arg(c.height);
		SCOPED_TRACE(name.toStdString());
		ASSERT_TRUE(WriteLargePicture(files.filePath(name), c.width, c.height));
		const int before = SourceCount();
		window->Sources()->AddImage(files.filePath(name));
		EXPECT_EQ(SourceCount(), before + (c.fits ? 1 : 0));
		OBSSceneItem item = Item(name.toUtf8().constData());
		EXPECT_EQ(bool(item), c.fits);
		if (item) {
			obs_source_t *picture = obs_sceneitem_get_source(item);
			EXPECT_EQ(obs_source_get_width(picture), uint32_t(c.width));
			EXPECT_EQ(obs_source_get_height(picture), uint32_t(c.height));
		} else {
			EXPECT_TRUE(WaitForToast(QTStr("PictureTooLarge")
						     .arg(name)
						     .arg(c.width)
						     .arg(c.height)
						     .arg(8192)));
		}
	}
}

TEST_F(MainWindowTest, ScenesAndItemsTravelByNameAndAGoneSceneReadsBackNull)
{
	OpenWindow();
	window->AddSourceById("text_gdiplus");
	OBSScene scene = window->GetCurrentScene();
	OBSSceneItem item = window->GetSelectedSceneItem();
	ASSERT_TRUE(item);

	QByteArray bytes;
	{
		QDataStream out(&bytes, QIODevice::WriteOnly);
		ASSERT_TRUE(QMetaType::save(out, qMetaTypeId<OBSScene>(), &scene));
		ASSERT_TRUE(QMetaType::save(out, qMetaTypeId<OBSSceneItem>(), &item));
	}
	OBSScene sceneBack;
	OBSSceneItem itemBack;
	{
		QDataStream in(bytes);
		ASSERT_TRUE(QMetaType::load(in, qMetaTypeId<OBSScene>(), &sceneBack));
		ASSERT_TRUE(QMetaType::load(in, qMetaTypeId<OBSSceneItem>(), &itemBack));
	}
	EXPECT_EQ(sceneBack.Get(), scene.Get());
	EXPECT_EQ(itemBack.Get(), item.Get());

	// A scene whose source is gone reads back as no scene.
	QByteArray gone;
	{
		QDataStream out(&gone, QIODevice::WriteOnly);
		out << QString("No such scene");
	}
	QDataStream in(gone);
	OBSScene none = scene;
	ASSERT_TRUE(QMetaType::load(in, qMetaTypeId<OBSScene>(), &none));
	EXPECT_FALSE(none);
	EXPECT_EQ(window->GetMediaPlayMode(), 0);
}

TEST_F(MainWindowTest, RoomTroubleIsToldByToastsAndTheWindowStays)
{
	OpenWindow();
	// The room's socket is cut under the signed-in window: it reconnects and says so.
	ASSERT_TRUE(ProcessEventsUntil([&] { return !Events("OnClientLogin").isEmpty(); }, 15000));
	service.Admin("POST", "/admin/room/drop", QJsonObject{{"how", "cut"}});
	EXPECT_TRUE(WaitForToast(QTStr("SocketReconnecting"), 15000));
	// A connection that fails at its start.
	QMetaObject::invokeMethod(window, "OnClientFailed", Q_ARG(QString, "refused"));
	EXPECT_TRUE(WaitForToast(QTStr("SocketConnectFaild")));
	// An action of the host's that the room never confirmed, and about whom.
	RoomManager::GetInstance()->GetEventHandler()->PostRoomRequestUnconfirmed("Kick",
										   "Guest One");
	EXPECT_TRUE(WaitForToast(QTStr("RoomNotConfirmed.Kick").arg("Guest One")));
	EXPECT_TRUE(window->isVisible());
}

// A guest who declines the invitation to the stage is named as the room gave the nickname,
// whatever it looks like, or as the People list names one without a nickname.
TEST_F(MainWindowTest, AGuestWhoDeclinesTheStageIsNamedAsTyped)
{
	OpenWindow();
	for (const QString &name : MarkupNames()) {
		auto guest = std::make_shared<LiveEngineUser>();
		guest->SetNickName(name.toStdString());
		EngineEventObserve::Instance()->PostRemoteInviteAnswer(guest, false);
		const QString text = QTStr("Basic.MsgBox.CallReject").replace("%1", name);
		BasicTips *tip = WaitForToast(text);
		ASSERT_TRUE(tip) << text.toStdString();
		EXPECT_EQ(ShownText(tip->findChild<QLabel *>("tipsLabel")), text);
		tip->close();
	}
	// One the room never named goes by the name its tile and row give it.
	auto unnamed = std::make_shared<LiveEngineUser>();
	unnamed->SetRtcUid("9001");
	EngineEventObserve::Instance()->PostRemoteInviteAnswer(unnamed, false);
	const QString text = QTStr("Basic.MsgBox.CallReject").replace("%1", "User 9001");
	EXPECT_TRUE(WaitForToast(text)) << text.toStdString();
}

TEST_F(MainWindowTest, ThePreviewMenuWorksOnTheSelectedUnlockedItem)
{
	OpenWindow();
	window->AddSourceById("text_gdiplus");
	OBSSceneItem item = window->GetSelectedSceneItem();
	ASSERT_TRUE(item);
	BasicPreview *preview = window->GetPreview();

	QStringList entries;
	WhenShown<QMenu>([&entries](QMenu *menu) {
		for (QAction *action : menu->actions())
			entries << action->text();
		for (QAction *action : menu->actions())
			if (action->text() == QTStr("Basic.SourceItemWidget.Center"))
				action->trigger();
		menu->close();
	});
	emit preview->customContextMenuRequested(QPoint(10, 10));
	EXPECT_EQ(entries.size(), 6);
	vec2 topLeft;
	vec2 bottomRight;
	GetItemBox(item, topLeft, bottomRight);
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	EXPECT_NEAR((topLeft.x + bottomRight.x) / 2, ovi.base_width / 2.0, 1.0);

	// A locked item gets no menu.
	obs_sceneitem_set_locked(item, true);
	bool shown = false;
	QPointer<QTimer> watcher = WhenShown<QMenu>([&shown](QMenu *menu) {
		shown = true;
		menu->close();
	});
	emit preview->customContextMenuRequested(QPoint(10, 10));
	// A menu opens from the request or from a call it hands to this thread.
	ASSERT_TRUE(HandlePostedEvents(3));
	EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
	EXPECT_FALSE(shown);
	delete watcher;
	obs_sceneitem_set_locked(item, false);
	ASSERT_TRUE(HandlePostedEvents());

	// Delete asks first.
	AnswerMessage(QDialogButtonBox::Ok);
	ChooseFromMenu(QTStr("Basic.SourceItemWidget.Delete"));
	emit preview->customContextMenuRequested(QPoint(10, 10));
	EXPECT_TRUE(ProcessEventsUntil([&] { return SourceCount() == 0; }));
}

TEST_F(MainWindowTest, CameraMuteHidesItAtOnceAndTellsTheRoomAfterThreeSeconds)
{
	OpenWindow();
	AddTestCamera();
	OBSSceneItem camera = Item("Test Camera");
	ASSERT_TRUE(camera);
	recorder->clear();
	QMetaObject::invokeMethod(window, "MuteLocalVideo", Q_ARG(bool, true));
	EXPECT_TRUE(EngineProbe::WasCalled("MuteLocalVideoSource(true)"));
	EXPECT_TRUE(WaitForToast(QTStr("CaptureVideoMuteing")));
	// Not yet: the room hears of it from a timer three seconds on, so only a window of
	// time shows it was not told at once.
	QTest::qWait(300);
	EXPECT_TRUE(Events("OnLocalMuteVideo").isEmpty());
	// Unmuted within the delay: the room hears it at once, and the pending mute is
	// dropped, so it never hears "muted" while the camera is on.
	QMetaObject::invokeMethod(window, "MuteLocalVideo", Q_ARG(bool, false));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] { return Events("OnLocalMuteVideo") == QStringList({"b:false"}); }));
	EXPECT_FALSE(ProcessEventsUntil(
	    [&] { return Events("OnLocalMuteVideo").size() > 1; }, 3500));

	// A mute left alone reaches the room when the delay ends.
	QMetaObject::invokeMethod(window, "MuteLocalVideo", Q_ARG(bool, true));
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    return Events("OnLocalMuteVideo") == QStringList({"b:false", "b:true"});
	    },
	    4000));
}

TEST_F(MainWindowTest, ScreenSharingFloatsTheUsersTabAndComesBackToTheSceneBefore)
{
	OpenWindow();
	OBSSource before = window->GetCurrentSceneSource();
	UsersTabWidget *tabs = window->UsersTab();

	// The monitor button's menu opens the share dialog with its toolbar.
	ChooseFromMenu(QTStr("MonitorLive"));
	window->findChild<ToolButton *>("addMonitor")->click();
	QPointer<MonitorLiveDialog> dialog = window->ShareDialog();
	ASSERT_TRUE(dialog);
	QPointer<QWidget> toolbar = dialog->ToolBarWindow();
	ASSERT_TRUE(toolbar);
	EXPECT_TRUE(toolbar->isVisible());
	EXPECT_TRUE(window->IsSharingScreen());
	EXPECT_FALSE(window->isVisible());
	EXPECT_TRUE(tabs->isWindow());
	EXPECT_TRUE(tabs->isHidden());
	EXPECT_TRUE(tabs->TabButton(UsersTabWidget::SourcesTab)->isHidden());
	// The toolbar's members button shows and hides the floating users tab.
	toolbar->findChild<QToolButton *>("userMemberBtn")->click();
	EXPECT_TRUE(tabs->isVisible());
	toolbar->findChild<QToolButton *>("userMemberBtn")->click();
	EXPECT_TRUE(tabs->isHidden());

	// Meanwhile the share scene is the picture: its screen capture whole.
	OBSScene share = dialog->ShareScene();
	ASSERT_TRUE(share);
	EXPECT_NE(obs_scene_get_source(share), before.Get());
	OBSSourceAutoRelease current = obs_get_output_source(0);
	EXPECT_EQ(current.Get(), obs_scene_get_source(share));
	ASSERT_TRUE(ProcessEventsUntil([&] { return dialog->ScreenItem() != nullptr; }));
	EXPECT_TRUE(obs_sceneitem_visible(dialog->ScreenItem()));
	EXPECT_TRUE(dialog->IsFullScreen());
	EXPECT_FALSE(dialog->isVisible());
	const QString shareName = obs_source_get_name(obs_scene_get_source(share));
	share = nullptr;

	toolbar->findChild<QPushButton *>("closeButton")->click();
	EXPECT_TRUE(ProcessEventsUntil([&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return dialog.isNull() && toolbar.isNull();
	}));
	EXPECT_FALSE(window->IsSharingScreen());
	EXPECT_TRUE(window->isVisible());
	EXPECT_FALSE(tabs->isWindow());
	EXPECT_TRUE(tabs->isVisible());
	EXPECT_FALSE(tabs->TabButton(UsersTabWidget::SourcesTab)->isHidden());
	current = obs_get_output_source(0);
	EXPECT_EQ(current.Get(), before.Get());
	OBSSourceAutoRelease gone = obs_get_source_by_name(shareName.toUtf8().constData());
	EXPECT_TRUE(!gone || obs_source_removed(gone)) << "the share scene stays";
}

TEST_F(MainWindowTest, ClosingWhileSharingTakesTheFloatingUsersTabAlong)
{
	OpenWindow();
	QMetaObject::invokeMethod(window, "OnCreateMonitorLive");
	QPointer<MonitorLiveDialog> dialog = window->ShareDialog();
	ASSERT_TRUE(dialog);
	QPointer<QWidget> toolbar = dialog->ToolBarWindow();
	QPointer<UsersTabWidget> tabs = window->UsersTab();
	ASSERT_TRUE(tabs->isWindow());
	CloseWindow();
	EXPECT_TRUE(window.isNull());
	EXPECT_TRUE(tabs.isNull());
	EXPECT_TRUE(ProcessEventsUntil([&] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return dialog.isNull() && toolbar.isNull();
	}));
}

TEST_F(MainWindowTest, FloatingPagesAreCentredOverThePages)
{
	OpenWindow();
	QWidget page(nullptr, Qt::Tool | Qt::FramelessWindowHint);
	page.resize(300, 200);
	ASSERT_TRUE(QMetaObject::invokeMethod(window, "LayoutWebView", Qt::DirectConnection,
					      Q_ARG(QWidget *, &page)));
	EXPECT_TRUE(page.isVisible());
	const QRect area = window->MainWidget()->geometry();
	EXPECT_EQ(page.pos(), window->geometry().topLeft() + area.topLeft() +
				  QPoint((area.width() - 300) / 2, (area.height() - 200) / 2));
}

// Takes the desktop's links while it lives.
class DesktopLinks : public QObject
{
	Q_OBJECT

public:
	DesktopLinks() { QDesktopServices::setUrlHandler("https", this, "Open"); }
	~DesktopLinks() override { QDesktopServices::unsetUrlHandler("https"); }
	QList<QUrl> opened;

public slots:
	void Open(const QUrl &url) { opened << url; }
};

// The environment of a desktop where no web browser can be started, while it lives.
class NoBrowser
{
public:
	NoBrowser()
	{
		for (const char *name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
			saved << qMakePair(QByteArray(name), qgetenv(name));
			qunsetenv(name);
		}
		qputenv("PATH", empty.path().toLocal8Bit());
	}
	~NoBrowser()
	{
		for (const auto &variable : saved) {
			if (variable.second.isEmpty())
				qunsetenv(variable.first);
			else
				qputenv(variable.first, variable.second);
		}
	}

private:
	QTemporaryDir empty;
	QList<QPair<QByteArray, QByteArray>> saved;
};

// "?" opens the help page in the browser; where none can be started, the host reads so.
TEST_F(MainWindowTest, HelpOpensTheHelpPageOrSaysThatNoBrowserCan)
{
	OpenWindow();
	auto *help = window->GetTitleBar()->findChild<QPushButton *>("helper");
	ASSERT_TRUE(help);
	const QString url = QString::fromUtf8(
	    config_get_string(App()->GetGlobalConfig(), "URL", "AssistantHelper"));
	ASSERT_FALSE(url.isEmpty());
	auto helpTip = [&]() -> BasicTips * {
		for (BasicTips *tip : window->MainWidget()->findChildren<BasicTips *>()) {
			auto *label = tip->findChild<QLabel *>("tipsLabel");
			if (tip->isVisible() && label && label->toolTip() == url)
				return tip;
		}
		return nullptr;
	};
	{
		DesktopLinks links;
		help->click();
		EXPECT_EQ(links.opened, QList<QUrl>({QUrl(url)}));
		QCoreApplication::processEvents();
		EXPECT_FALSE(helpTip());
	}
	NoBrowser noBrowser;
	help->click();
	BasicTips *tip = helpTip();
	ASSERT_TRUE(tip) << "nothing tells the host";
	const QString text = tip->findChild<QLabel *>("tipsLabel")->text().remove(QChar(0x200b));
	EXPECT_EQ(text, QTStr("NoWebBrowser").arg(url));
	EXPECT_TRUE(window->MainWidget()->rect().contains(
	    QRect(window->MainWidget()->mapFromGlobal(tip->pos()), tip->size())));
}

TEST_F(MainWindowTest, AlwaysOnTopTogglesAndSaysSo)
{
	OpenWindow();
	QPushButton *pin = window->GetTitleBar()->findChild<QPushButton *>("alwaysOnTop");
	pin->click();
	EXPECT_TRUE(IsAlwaysOnTop(window));
	EXPECT_TRUE(WaitForToast(QTStr("AlwaysOnTopTip")));
	pin->click();
	EXPECT_FALSE(IsAlwaysOnTop(window));
	EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, TheCanvasKeepsItsBlackBackdropOverADisplayOfAnotherColour)
{
	// An empty scene: the canvas itself is transparent.
	OpenWindow();
	QWidget frame;
	frame.setFixedSize(640, 480);
	auto *preview = new BasicPreview(SharedUserPtr(), &frame);
	preview->setGeometry(frame.rect());
	PreviewRenderer renderer;
	renderer.CreateBackdrop();
	std::pair<PreviewRenderer *, BasicPreview *> hook(&renderer, preview);
	auto draw = [](void *data, uint32_t cx, uint32_t cy) {
		auto *target = static_cast<std::pair<PreviewRenderer *, BasicPreview *> *>(data);
		target->first->Draw(target->second, cx, cy);
	};
	frame.show();
	ASSERT_TRUE(QTest::qWaitFor([&] { return preview->GetDisplay() != nullptr; }, 5000));
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	renderer.Resize(GetWidgetPixelSize(preview), ovi.base_width, ovi.base_height,
			PreviewZoom());
	obs_display_add_draw_callback(preview->GetDisplay(), draw, &hook);

	const CanvasPlacement placement = renderer.Placement();
	ASSERT_GT(placement.offsetY, 10);
	auto shows = [&](QColor letterbox) {
		const QImage shot =
		    QGuiApplication::primaryScreen()->grabWindow(preview->winId()).toImage();
		return shot.pixelColor(320, placement.offsetY / 2) == letterbox &&
		       shot.pixelColor(320, 240) == QColor(Qt::black);
	};
	renderer.SetDisplayBackground(preview->GetDisplay(), 0x505050);
	EXPECT_TRUE(QTest::qWaitFor([&] { return shows(QColor(0x50, 0x50, 0x50)); }, 5000));
	renderer.SetDisplayBackground(preview->GetDisplay(), 0x000000);
	EXPECT_TRUE(QTest::qWaitFor([&] { return shows(QColor(Qt::black)); }, 5000));

	obs_display_remove_draw_callback(preview->GetDisplay(), draw, &hook);
	renderer.DestroyBackdrop();
}

} // namespace

#include "MainWindowTest.moc"
