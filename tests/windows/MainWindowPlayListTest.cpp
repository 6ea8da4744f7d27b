#include "MainWindowTest.h"
#include "ActionItemWidget.h"
#include "EventLoopWait.h"
#include "LocalVideoView.h"
#include "MediaManagerDialog.h"
#include "MediaPlayerWidget.h"
#include "MediaProperties.h"
#include "MediaSourceCalls.h"
#include "MediaTestFiles.h"
#include "OBSApp.h"
#include "RudorEruzaMainWindow.h"
#include "SourceOperations.h"
#include "SourceControlWidget.h"
#include "ToolButton.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

// The media play-list in the main window: opened from the media button with the scene's
// list, the play state of the scene's media on its rows, the player bar over the cloud
// class window's preview, and the end of a file handed on to the next row.
namespace
{

class MainWindowPlayListTest : public MainWindowTest
{
protected:
	void TearDown() override
	{
		MainWindowTest::TearDown();
		LocalVideoView::SetMediaPlayerFactory(nullptr);
	}

	// A clip of that many seconds at 320 x 180 with sound.
	QString Clip(const QString &name, double seconds)
	{
		const QString path = files.filePath(name);
		if (QFileInfo::exists(path))
			return path;
		const std::string duration = std::to_string(seconds);
		std::string error;
		EXPECT_TRUE(MakeClip(
		    path.toStdString(), "testsrc=size=320x180:rate=25:duration=" + duration,
		    "sine=f=440:duration=" + duration,
		    {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
		     "-shortest"},
		    error))
		    << error;
		return path;
	}
	// The class-mode window, with the player bar the program's start-up gives it.
	void OpenCloudClassWindow()
	{
		LocalVideoView::SetMediaPlayerFactory(&MediaPlayerWidget::Create);
		auto *created = new RudorEruzaMainWindow();
		OpenModeWindow(created);
	}
	OBSSceneItem MediaItem() const
	{
		return shown->SourceControl()->FindSceneItemByKind("ffmpeg_source", false);
	}
	QString MediaFile() const
	{
		OBSSceneItem item = MediaItem();
		if (!item)
			return QString();
		OBSDataAutoRelease settings =
		    obs_source_get_settings(obs_sceneitem_get_source(item));
		return QString::fromUtf8(obs_data_get_string(settings, "local_file"));
	}
	// Opens the play-list as the media button does and runs action in it while it shows;
	// the action closes it.
	void WithPlayList(std::function<void(MediaManagerDialog *)> action)
	{
		bool ran = false;
		QTimer *watch = WhenShown<MediaManagerDialog>([&](MediaManagerDialog *dialog) {
			ran = true;
			action(dialog);
			if (dialog->isVisible())
				dialog->reject();
		});
		shown->findChild<ToolButton *>("addMedia")->click();
		delete watch;
		EXPECT_TRUE(ran) << "the play-list did not open";
	}
	// Adds a file with the dialog's add button and its file dialog.
	static void AddFile(MediaManagerDialog *dialog, const QString &path)
	{
		ChooseFile(path);
		dialog->findChild<QPushButton *>("addButton")->click();
	}
	static QStringList Rows(MediaManagerDialog *dialog)
	{
		QStringList rows;
		QTableView *table = dialog->Table();
		for (int row = 0; row < table->model()->rowCount(); ++row)
			rows << table->model()->index(row, 0).data(Qt::UserRole).toString();
		return rows;
	}
	// The mode of the scene's list as the play-list file holds it now; -1 for none.
	static long long StoredMode(const std::string &file, const char *scene)
	{
		OBSDataAutoRelease stored = obs_data_create_from_json_file(file.c_str());
		OBSDataAutoRelease lists = stored ? obs_data_get_obj(stored, scene) : nullptr;
		return lists ? obs_data_get_int(lists, "play_mode") : -1;
	}
	// The media item's panel in the property band, once the item is selected.
	MediaProperties *MediaBand()
	{
		QMetaObject::invokeMethod(shown, "OnSelectSceneItem", Q_ARG(OBSSceneItem, MediaItem()),
					  Q_ARG(bool, true));
		auto *band = shown->findChild<QFrame *>("propertyFrame");
		QList<MediaProperties *> panels =
		    band ? band->findChildren<MediaProperties *>() : QList<MediaProperties *>();
		return panels.size() == 1 ? panels.first() : nullptr;
	}
	static QToolButton *PlayButton(MediaManagerDialog *dialog, int row)
	{
		auto *action = qobject_cast<ActionItemWidget *>(
		    dialog->Table()->indexWidget(dialog->Table()->model()->index(row, 1)));
		return action ? action->playButton : nullptr;
	}
	// Lists the files in order mode and plays the first row; the list, once its first
	// file is in the scene's media item (null when the list did not open or it is not).
	QPointer<MediaManagerDialog> PlayInOrder(const QStringList &files)
	{
		QPointer<MediaManagerDialog> opened;
		WithPlayList([&](MediaManagerDialog *dialog) {
			opened = dialog;
			for (const QString &file : files)
				AddFile(dialog, file);
			dialog->SetPlayMode(2);
			PlayButton(dialog, 0)->click();
		});
		if (!opened ||
		    !ProcessEventsUntil([&] { return MediaFile() == files.value(0); }, 5000))
			return nullptr;
		return opened;
	}
};

TEST_F(MainWindowPlayListTest, TheMediaButtonOpensOneDialogWithTheScenesListAndPlayState)
{
	OpenWindow();
	const QString first = Clip("first.mp4", 2.0), second = Clip("second.mp4", 2.0);
	EXPECT_EQ(shown->GetMediaPlayMode(), 0) << "no play-list yet";

	QPointer<MediaManagerDialog> opened;
	WithPlayList([&](MediaManagerDialog *dialog) {
		opened = dialog;
		EXPECT_TRUE(dialog->isModal());
		EXPECT_EQ(dialog->parentWidget(), window.data());
		AddFile(dialog, first);
		AddFile(dialog, second);
		ASSERT_EQ(Rows(dialog), QStringList({first, second}));
		// Playing a row puts the file into the scene through the window.
		PlayButton(dialog, 0)->click();
		EXPECT_TRUE(ProcessEventsUntil([&] { return MediaFile() == first; }, 5000));
		dialog->SetPlayMode(2);
	});
	ASSERT_TRUE(opened);
	EXPECT_EQ(shown->GetMediaPlayMode(), 2);
	shown->SetMediaPlayMode(1);
	EXPECT_EQ(opened->GetPlayMode(), 1);
	EXPECT_TRUE(QFileInfo(QString::fromStdString(opened->FilePath())).fileName().contains(
	    "100001"));

	WithPlayList([&](MediaManagerDialog *dialog) {
		EXPECT_EQ(dialog, opened.data()) << "the window keeps its one play-list";
		EXPECT_EQ(Rows(dialog), QStringList({first, second}));
		QToolButton *play = PlayButton(dialog, 0);
		ASSERT_TRUE(play);
		// The media source's own play state reaches the open list, whoever changed it.
		proc_handler_t *procedures =
		    obs_source_get_proc_handler(obs_sceneitem_get_source(MediaItem()));
		MediaPlay(procedures, true);
		EXPECT_TRUE(ProcessEventsUntil([&] { return play->isChecked(); }, 3000));
		MediaPlay(procedures, false);
		EXPECT_TRUE(ProcessEventsUntil([&] { return !play->isChecked(); }, 3000));
	});
	// The media panel opens it by name, queued.
	bool shown = false;
	QTimer *watch = WhenShown<MediaManagerDialog>([&](MediaManagerDialog *dialog) {
		shown = true;
		dialog->reject();
	});
	EXPECT_TRUE(QMetaObject::invokeMethod(window, "OnOpenMediaManager", Qt::QueuedConnection));
	EXPECT_TRUE(ProcessEventsUntil([&] { return shown; }, 5000));
	delete watch;
	EXPECT_EQ(window->findChildren<MediaManagerDialog *>().size(), 1);
}

// A mode chosen in the media band is kept at once, with the play-list never opened again;
// after a restart the band shows it, and the end of a file plays the next row by it, the
// play-list still unopened.
TEST_F(MainWindowPlayListTest, AModeChosenInTheMediaBandIsKeptAtOnceAndAfterARestart)
{
	OpenWindow();
	const QString first = Clip("band first.mp4", 2.0), next = Clip("band next.mp4", 2.0);
	std::string file;
	WithPlayList([&](MediaManagerDialog *dialog) {
		AddFile(dialog, first);
		AddFile(dialog, next);
		file = dialog->FilePath();
		PlayButton(dialog, 0)->click();
	});
	ASSERT_TRUE(ProcessEventsUntil([&] { return MediaFile() == first; }, 5000));
	const std::string scene = obs_source_get_name(shown->GetCurrentSceneSource());
	ASSERT_EQ(StoredMode(file, scene.c_str()), 0);

	// Single to repeat to order, in the band.
	MediaProperties *band = MediaBand();
	ASSERT_TRUE(band);
	auto *mode = band->findChild<QPushButton *>("playModeBtn");
	ASSERT_TRUE(mode);
	mode->click();
	mode->click();
	ASSERT_EQ(mode->property("mode").toInt(), 2);
	EXPECT_EQ(StoredMode(file, scene.c_str()), 2) << "the mode was not kept when chosen";

	// A restart: the media item comes back with the scene, the band shows the mode kept,
	// and the end of the first file plays the next row.
	CloseWindow();
	SignIn();
	OpenWindow();
	ASSERT_TRUE(ProcessEventsUntil([&] { return MediaItem() != nullptr; }, 5000));
	band = MediaBand();
	ASSERT_TRUE(band);
	EXPECT_EQ(band->findChild<QPushButton *>("playModeBtn")->property("mode").toInt(), 2);
	EXPECT_TRUE(window->findChildren<MediaManagerDialog *>().isEmpty() ||
		    !window->findChildren<MediaManagerDialog *>().first()->isVisible());
	shown->PlayMedia(first, true);
	EXPECT_TRUE(ProcessEventsUntil([&] { return MediaFile() == next; }, 15000))
	    << "now playing: " << MediaFile().toStdString();
}

TEST_F(MainWindowPlayListTest, AMediaItemInTheCloudClassShowsThePlayerBarUntilItGoes)
{
	OpenCloudClassWindow();
	BasicPreview *preview = shown->GetPreview();
	shown->Sources()->AddNamedSource("text_gdiplus");
	QCoreApplication::processEvents();
	EXPECT_FALSE(preview->GetMediaPlayer()) << "only a media item brings the bar";

	shown->PlayMedia(Clip("bar.mp4", 2.0), true);
	ASSERT_TRUE(ProcessEventsUntil([&] { return preview->GetMediaPlayer() != nullptr; }, 5000));
	auto *player = qobject_cast<MediaPlayerWidget *>(preview->GetMediaPlayer());
	ASSERT_TRUE(player);
	EXPECT_EQ(player->GetItem(), MediaItem());
	EXPECT_TRUE(ProcessEventsUntil([&] { return player->isVisible(); }, 3000));

	shown->RemoveMediaItem();
	EXPECT_TRUE(ProcessEventsUntil([&] { return preview->GetMediaPlayer() == nullptr; }, 5000));
}

TEST_F(MainWindowPlayListTest, TheEndOfAFilePlaysTheNextRowThroughTheWindow)
{
	OpenCloudClassWindow();
	const QString first = Clip("ends.mp4", 2.0), next = Clip("next.mp4", 2.0);
	QPointer<MediaManagerDialog> opened = PlayInOrder({first, next});
	ASSERT_TRUE(opened);
	// The player bar hands the end over to the window, which asks the list for the next
	// row; the window puts it in two seconds after the old item went.
	ASSERT_TRUE(ProcessEventsUntil([&] { return MediaFile() == next; }, 15000))
	    << "now playing: " << MediaFile().toStdString();
	EXPECT_TRUE(PlayButton(opened, 1)->isChecked());
	EXPECT_FALSE(PlayButton(opened, 0)->isChecked());
	// The bar follows the new item.
	EXPECT_TRUE(ProcessEventsUntil(
	    [&] {
		    auto *player = qobject_cast<MediaPlayerWidget *>(
			shown->GetPreview()->GetMediaPlayer());
		    return player && player->GetItem() == MediaItem();
	    },
	    3000));
}

// Stop stops: in order mode the media panel's Stop leaves the file in its item, stopped,
// and starts no other row; only the end of a file moves the list on.
TEST_F(MainWindowPlayListTest, StopInOrderModeLeavesNothingPlaying)
{
	OpenWindow();
	const QString first = Clip("stopped.mp4", 4.0), next = Clip("not next.mp4", 2.0);
	QPointer<MediaManagerDialog> opened = PlayInOrder({first, next});
	ASSERT_TRUE(opened);
	// The host selects the media item: its panel shows (made anew at each selection).
	window->OnSelectSceneItem(MediaItem(), true);
	auto button = [this](const char *name) {
		auto *panel = window->findChild<MediaProperties *>();
		return panel ? panel->findChild<QPushButton *>(name) : nullptr;
	};
	auto panelPlays = [&] {
		return button("playMediaBtn") && button("playMediaBtn")->isChecked();
	};
	ASSERT_TRUE(ProcessEventsUntil(panelPlays, 5000));
	ASSERT_TRUE(PlayButton(opened, 0)->isChecked());

	button("stopMediaBtn")->click();
	// The source reports its stop from its own thread; the panel and the list show it.
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] { return !panelPlays() && !PlayButton(opened, 0)->isChecked(); }, 5000));
	EXPECT_FALSE(PlayButton(opened, 1)->isChecked()) << "the next row started";
	QString path;
	bool playing = true;
	window->GetMediaState(path, playing);
	EXPECT_EQ(path.toStdString(), first.toStdString());
	EXPECT_FALSE(playing);
	EXPECT_EQ(MediaFile().toStdString(), first.toStdString());
}

// A file deleted after it was added to the list: when its row comes, it is found gone,
// marked, the host is told once, and the list goes on. The next file plays in the media
// item that played the first: the same item at the same place among the layers, with the
// same geometry and name, and at no moment is the scene without it.
TEST_F(MainWindowPlayListTest, ADeletedFileIsSkippedAndTheNextPlaysInTheSameItem)
{
	OpenCloudClassWindow();
	const QString first = Clip("first of three.mp4", 2.0), third = Clip("third.mp4", 3.0);
	const QString gone = files.filePath("deleted since.mp4");
	ASSERT_TRUE(QFile::copy(third, gone));
	QPointer<MediaManagerDialog> opened = PlayInOrder({first, gone, third});
	ASSERT_TRUE(opened);
	OBSSceneItem item = MediaItem();
	// The host moved the media and put a caption over it.
	vec2 position;
	vec2_set(&position, 40.0f, 30.0f);
	obs_sceneitem_set_pos(item, &position);
	vec2 scale;
	vec2_set(&scale, 0.5f, 0.5f);
	obs_sceneitem_set_scale(item, &scale);
	shown->Sources()->AddNamedSource("text_gdiplus");
	QCoreApplication::processEvents();
	auto placeOf = [this](obs_sceneitem_t *wanted) {
		struct Walk {
			obs_sceneitem_t *wanted;
			int index = 0;
			int found = -1;
		} walk{wanted};
		obs_scene_enum_items(
		    obs_sceneitem_get_scene(wanted),
		    [](obs_scene_t *, obs_sceneitem_t *each, void *data) {
			    auto *w = static_cast<Walk *>(data);
			    if (each == w->wanted)
				    w->found = w->index;
			    ++w->index;
			    return true;
		    },
		    &walk);
		return walk.found;
	};
	const int place = placeOf(item);
	const int64_t id = obs_sceneitem_get_id(item);
	const std::string name = obs_source_get_name(obs_sceneitem_get_source(item));
	QFile::remove(gone);

	int momentsWithout = 0;
	ASSERT_TRUE(ProcessEventsUntil(
	    [&] {
		    if (!MediaItem())
			    ++momentsWithout;
		    return MediaFile() == third;
	    },
	    15000))
	    << "now playing: " << MediaFile().toStdString();
	EXPECT_EQ(momentsWithout, 0) << "the layers below showed between the files";
	EXPECT_TRUE(WaitForToast(QTStr("MediaFileMissing").arg("deleted since.mp4")));
	OBSSceneItem after = MediaItem();
	ASSERT_TRUE(after);
	EXPECT_EQ(obs_sceneitem_get_id(after), id);
	EXPECT_EQ(placeOf(after), place);
	vec2 positionAfter, scaleAfter;
	obs_sceneitem_get_pos(after, &positionAfter);
	obs_sceneitem_get_scale(after, &scaleAfter);
	EXPECT_FLOAT_EQ(positionAfter.x, 40.0f);
	EXPECT_FLOAT_EQ(positionAfter.y, 30.0f);
	EXPECT_FLOAT_EQ(scaleAfter.x, 0.5f);
	EXPECT_EQ(obs_source_get_name(obs_sceneitem_get_source(after)), name);

	// The deleted file's row is marked, and the third file's row plays.
	QToolButton *goneButton = PlayButton(opened, 1);
	ASSERT_TRUE(goneButton);
	EXPECT_FALSE(goneButton->isEnabled());
	EXPECT_TRUE(PlayButton(opened, 2)->isChecked());
	// The player bar shows the third file's length.
	auto *player = qobject_cast<MediaPlayerWidget *>(shown->GetPreview()->GetMediaPlayer());
	ASSERT_TRUE(player);
	auto *time = player->findChild<QLabel *>("timeLabel");
	EXPECT_TRUE(ProcessEventsUntil([&] { return time->text().endsWith("/00:00:03"); }, 3000))
	    << time->text().toStdString();
}

} // namespace
