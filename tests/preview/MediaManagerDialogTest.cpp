/*
 * Drives the media manager dialog as a user would, with dropped files, clicks, keys and row drags,
 * and compares its rows, widgets, play calls and saved JSON with what is expected. The tests share
 * one fixture: its clips come from real encodes made before the first test, and tests that use the
 * limit clips assert `made` first. A typical test opens the dialog, drops files, acts on a row's
 * widgets, lets the event loop run and then reads the rows back. Tests about persistence also
 * close and reopen the window, so the list has to come back through its file.
 */
#include "ActionItemWidget.h"
#include "BasicTips.h"
#include "EventLoopWait.h"
#include "LogCapture.h"
#include "MediaItemWidget.h"
#include "MediaManagerDialog.h"
#include "MediaPlayListFile.h"
#include "MediaRowDrag.h"
#include "MediaTestFiles.h"
#include "PlayListFixture.h"
#include "PointerDrag.h"

#include <QDataStream>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <safefile/FileNotices.h>
#include <util/platform.h>

#include <random>

namespace
{

// A file padded at its end with an MP4 "free" box to exactly `size` bytes: one second
// long, it has size * 8 bit/s.
bool PadTo(const QString &from, const QString &to, qint64 size)
{
	QFile in(from);
	if (!in.open(QIODevice::ReadOnly))
		return false;
	QByteArray bytes = in.readAll();
	// The filler is itself an MP4 box, whose header takes 8 bytes: a 4-byte size and a 4-byte
	// type. A smaller gap cannot hold one, so a source already too close to `size`, or beyond it,
	// fails here instead of giving a file of the wrong length.
	const qint64 pad = size - bytes.size();
	if (pad < 8)
		return false;
	QByteArray box(int(pad), '\0');
	// The box size is stored big-endian and counts its own header. With pad = 300 (0x12C) the four
	// bytes are 0, 0, 1, 44, and players skip exactly 300 bytes.
	box[0] = char(pad >> 24);
	box[1] = char(pad >> 16);
	box[2] = char(pad >> 8);
	box[3] = char(pad);
	// Overwrites four of the zero bytes with four letters, so the box keeps its length of `pad`
	// bytes.
	box.replace(4, 4, "free");
	QFile out(to);
	return out.open(QIODevice::WriteOnly) && out.write(bytes + box) == bytes.size() + pad;
}

// Adds the limit clips to the play-list fixture, along with lookups for the widgets the dialog
// sets on its table. A failed encode is recorded in `made` and not raised during set-up, so tests
// that do not need those clips can still run.
class MediaManagerDialogTest : public PlayListFixture
{
protected:
	// Files at and just beyond the limits, made once.
	static void SetUpTestSuite()
	{
		// This static function hides the base's one of the same name, and GoogleTest calls just
		// this one, so the base set-up has to be called by hand before `clips` is used.
		PlayListFixture::SetUpTestSuite();
		const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset",  "ultrafast",
						       "-crf", "45",      "-pix_fmt", "yuv420p"};
		// H.264 in yuv420p needs even sizes, and the clips below are 1921 wide or 1201 high. FFV1
		// takes odd sizes, so one pixel beyond the limit can be tested.
		const std::vector<std::string> ffv1 = {"-c:v", "ffv1"};
		std::string error;
		const QString base = clips->filePath("limits-base.mp4");
		// The base clip has 31 frames at 31 per second, so it lasts one second and its size sets
		// its bit rate: 1310720 bytes give 10485760 bit/s, and one byte more gives 10485768. The
		// other clips each go one step over a single limit: 1921 over 1920 in width, 1201 over
		// 1200 in height, 32 over 31 in frame rate. The chain stops at the first failure.
		made =
		    MakeClip(base.toStdString(), "testsrc=size=1920x1200:rate=31,trim=end_frame=31",
			     "", x264, error) &&
		    PadTo(base, clips->filePath("limits.mp4"), 1310720) &&
		    PadTo(base, clips->filePath("heavy.mp4"), 1310721) &&
		    MakeClip(clips->filePath("wide.mkv").toStdString(),
			     "testsrc=size=1921x2:rate=25:duration=0.2", "", ffv1, error) &&
		    MakeClip(clips->filePath("tall.mkv").toStdString(),
			     "testsrc=size=2x1201:rate=25:duration=0.2", "", ffv1, error) &&
		    MakeClip(clips->filePath("fast.mp4").toStdString(),
			     "testsrc=size=320x180:rate=32:duration=0.5", "", x264, error);
		if (!made)
			fprintf(stderr, "%s\n", error.c_str());
	}

	MediaManagerDialog *Open() { return window->OpenMediaManager(); }

	static ActionItemWidget *Action(MediaManagerDialog *dialog, int row)
	{
		// Column 1 holds the row's buttons. The result is null where the table has no such widget,
		// as for a row that has not come into view, so tests check it before use where that can
		// happen.
		return qobject_cast<ActionItemWidget *>(
		    dialog->Table()->indexWidget(dialog->Table()->model()->index(row, 1)));
	}
	static MediaItemWidget *Media(MediaManagerDialog *dialog, int row)
	{
		return qobject_cast<MediaItemWidget *>(
		    dialog->Table()->indexWidget(dialog->Table()->model()->index(row, 0)));
	}
	static bool made;
};

bool MediaManagerDialogTest::made = false;

TEST_F(MediaManagerDialogTest, ThePlayListFileIsNamedAfterTheAccountAndStaysInItsFolder)
{
	const QString folder = roots->configFile("medias/");
	// The account name becomes a single file name. Percent-encoding turns "/" into %2F, so
	// "../../escape" cannot climb out of the folder. Dots normally stay as they are, but a name of
	// just ".." has its dots encoded too. An empty account has no path at all.
	struct Case {
		const char *account;
		QString file; // empty: no file
	} cases[] = {
	    {"100001", folder + "100001.json"},
	    {"../../escape", folder + "..%2F..%2Fescape.json"},
	    {"..", folder + "%2E%2E.json"},
	    {"a b/c", folder + "a%20b%2Fc.json"},
	    {"", QString()},
	};
	for (const Case &c : cases)
		EXPECT_EQ(QString::fromStdString(MediaPlayListPath(c.account)), c.file)
		    << c.account;
}

TEST_F(MediaManagerDialogTest, AnUnreadableFileGivesAnEmptyListAndIsReplacedWholeOnSaving)
{
	const std::string path = MediaPlayListPath("100001");
	// Opening a file for writing does not create its folder, so the folder is made first.
	os_mkdirs(QFileInfo(QString::fromStdString(path)).path().toUtf8().constData());
	QFile broken(QString::fromStdString(path));
	ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
	// The JSON ends inside an open array, so it cannot be parsed as a whole.
	broken.write("{\"Scene\": {\"lists\": [");
	broken.close();

	LogCapture log;
	OBSDataAutoRelease data = LoadMediaPlayList(path);
	ASSERT_TRUE(data);
	// A failed load still gives an object to write into, one with no items, and not null. That
	// lets the probe value below be set and saved over the broken file.
	EXPECT_EQ(obs_data_first(data), nullptr);
	EXPECT_TRUE(log.Contains("[source]:Failed to load media json"));

	obs_data_set_int(data, "probe", 7);
	ASSERT_TRUE(SaveMediaPlayList(data, path));
	EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".tmp")));
	OBSDataAutoRelease again = obs_data_create_from_json_file(path.c_str());
	ASSERT_TRUE(again);
	EXPECT_EQ(obs_data_get_int(again, "probe"), 7);
}

// A play-list file that cannot be read is kept aside as it was, where the next save cannot
// reach it, and the host is told; opening and closing the dialog then writes a whole list.
// A value that cannot be read costs only itself: the rest of the list stays, and the file
// as it was is kept aside too.
TEST_F(MediaManagerDialogTest, ADamagedOrUnreadablePlayListIsKeptAsideAndTheHostIsTold)
{
	const QString kept = Clip("kept.mp4");
	// The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
	std::mt19937 random(68);
	QByteArray noise(4096, '\0');
	for (char &byte : noise)
		byte = char(random());
	const QByteArray deep(5 * 1000 * 1000, '[');
	const QByteArray sceneName = obs_source_get_name(window->GetCurrentSceneSource());
	// The two pieces leave a gap where the play mode goes. With "2" and half of `rows` the JSON is
	// cut off and nothing can be read. With 184467440737095516160, ten times 2^64, the JSON is
	// whole but the number fits no 64-bit integer, so the mode falls back to 0 while the row
	// survives.
	const QByteArray scene = "{\"" + sceneName + "\": {\"play_mode\": ";
	const QByteArray rows = ", \"lists\": [{\"path\": \"" + kept.toUtf8() + "\"}]}}";
	struct Case {
		const char *form;
		QByteArray bytes;
		bool folder;
		QStringList rowsAfter;
	} cases[] = {
	    {"cut short", scene + "2" + rows.left(rows.size() / 2), false, {}},
	    {"empty", QByteArray(), false, {}},
	    {"random bytes", noise, false, {}},
	    {"nested five million deep", deep, false, {}},
	    {"a number beyond 64 bits", scene + "184467440737095516160" + rows, false, {kept}},
	    {"a folder", QByteArray(), true, {}},
	};
	int account = 200000;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.form);
		struct Told {
			Told()
			{
				// The handler keeps a pointer to this object, which lives for one round of the
				// loop. The destructor therefore has to unset it, or a later notice would write to
				// a dead object. It is set before the window opens, so notices given while the
				// list loads are caught.
				SetFileNoticeHandler(
				    [this](const FileNotice &notice) { notices.push_back(notice); });
			}
			~Told() { SetFileNoticeHandler({}); }
			std::vector<FileNotice> notices;
		} host;
		// Each case has an account of its own, from 200001 on, so no case meets the file or the
		// ".bad" copy of the one before.
		const std::string name = std::to_string(++account);
		const QString path = QString::fromStdString(MediaPlayListPath(name));
		ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
		if (c.folder) {
			// A folder stands where the file should be. The subfolder inside shows later that the
			// folder was moved aside with its contents and not made anew.
			ASSERT_TRUE(QDir().mkpath(path + "/inside"));
		} else {
			QFile file(path);
			ASSERT_TRUE(file.open(QIODevice::WriteOnly));
			ASSERT_EQ(file.write(c.bytes), c.bytes.size());
		}

		// The damaged file is already in place when the window opens for this account, so it is
		// what the play-list finds on loading.
		CloseWindow();
		OpenWindow(name);
		MediaManagerDialog *dialog = Open();
		// An empty list shows its placeholder row.
		EXPECT_EQ(Rows(dialog), c.rowsAfter.isEmpty() ? QStringList{QString()} : c.rowsAfter);
		EXPECT_EQ(dialog->GetPlayMode(), 0);
		dialog->hide();

		// Kept aside as it was, and told once.
		const QString aside = path + ".bad";
		if (c.folder) {
			EXPECT_TRUE(QFileInfo(aside + "/inside").isDir());
		} else {
			QFile file(aside);
			ASSERT_TRUE(file.open(QIODevice::ReadOnly));
			EXPECT_TRUE(file.readAll() == c.bytes) << "the file kept aside is not the file";
		}
		ASSERT_EQ(host.notices.size(), 1u);
		EXPECT_EQ(host.notices[0].kind, FileNotice::Kind::SetAside);
		EXPECT_EQ(host.notices[0].aside, aside.toStdString());
		// The file now holds a whole list: what could be read, or none.
		OBSDataAutoRelease written = obs_data_create_from_json_file(path.toUtf8().constData());
		ASSERT_TRUE(written);
		OBSDataAutoRelease lists = obs_data_get_obj(written, sceneName.constData());
		// A scene absent from the file and a scene with an empty list both count as no rows:
		// obs_data_array_count gives 0 for a null array.
		OBSDataArrayAutoRelease entries = lists ? obs_data_get_array(lists, "lists") : nullptr;
		EXPECT_EQ(int(obs_data_array_count(entries)), c.rowsAfter.size());
	}
}

TEST_F(MediaManagerDialogTest, FilesAtTheLimitsAreAddedAtOnceAndOneStepBeyondAsksFirst)
{
	ASSERT_TRUE(made);
	MediaManagerDialog *dialog = Open();
	EXPECT_EQ(Rows(dialog), QStringList{""}) << "the placeholder row";
	EXPECT_EQ(dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 0))->objectName(),
		  "emptyLabel");

	const QString limits = clips->filePath("limits.mp4");
	DropFiles(dialog, {limits});
	EXPECT_EQ(asked, 0);
	EXPECT_EQ(Rows(dialog), QStringList{limits}) << "the first file replaces the placeholder";

	struct Beyond {
		const char *file;
		bool ok;
	} beyond[] = {
	    {"wide.mkv", false}, {"tall.mkv", true}, {"fast.mp4", false}, {"heavy.mp4", true}};
	QStringList expected{limits};
	// Each clip breaks one limit, so a missing question points to that limit. Refused and accepted
	// files alternate: the list stays at limits.mp4, gains tall.mkv, stays, then gains heavy.mp4.
	for (const Beyond &b : beyond) {
		const int before = asked;
		// The answer is set up before the drop, because the question comes while the drop is being
		// handled.
		AnswerNextBox(b.ok);
		DropFiles(dialog, {clips->filePath(b.file)});
		EXPECT_EQ(asked, before + 1) << b.file << " was added without asking";
		if (b.ok)
			expected << clips->filePath(b.file);
		EXPECT_EQ(Rows(dialog), expected) << b.file;
	}

	// Already in the list: nothing happens, silently.
	DropFiles(dialog, {limits});
	EXPECT_EQ(Rows(dialog), expected);
}

TEST_F(MediaManagerDialogTest, DeletingAsksInPlaceAndTheLastRowBringsThePlaceholderBack)
{
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4");
	DropFiles(dialog, {a});
	ActionItemWidget *action = Action(dialog, 0);
	ASSERT_TRUE(action);
	action->deleteButton->click();
	// Page 1 of the stack holds the confirm and cancel buttons, page 0 the normal ones. The first
	// click on delete just turns the page and leaves the row alone.
	EXPECT_EQ(action->stack->currentIndex(), 1);
	action->cancelButton->click();
	EXPECT_EQ(action->stack->currentIndex(), 0);
	EXPECT_EQ(Rows(dialog), QStringList{a});
	action->deleteButton->click();
	// Confirming deletes the row that owns `action`, so the pointer is not used after this click.
	action->confirmButton->click();
	Drain();
	EXPECT_EQ(Rows(dialog), QStringList{""});
	EXPECT_EQ(dialog->Table()->indexWidget(dialog->Table()->model()->index(0, 0))->objectName(),
		  "emptyLabel");
}

TEST_F(MediaManagerDialogTest, TheListsSurviveEscapeReopeningAndARestart)
{
	ASSERT_TRUE(made);
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4");
	// The test removes this file later, so it works on a copy and leaves the shared a.mp4 in
	// place.
	QFile::copy(a, clips->filePath("soon gone.mp4"));
	const QString soonGone = clips->filePath("soon gone.mp4");
	const QString heavy = clips->filePath("heavy.mp4");
	// Of the three files just heavy.mp4 is over a limit, so one answer is enough. The count of 1
	// is checked again after the restart, where a second probe would raise it.
	AnswerNextBox(true);
	DropFiles(dialog, {a, soonGone, heavy});
	ASSERT_EQ(Rows(dialog), (QStringList{a, soonGone, heavy}));
	dialog->SetPlayMode(3);

	// Escape hides the dialog: the file is written there and then.
	QTest::keyClick(dialog, Qt::Key_Escape);
	EXPECT_FALSE(dialog->isVisible());
	OBSDataAutoRelease saved = obs_data_create_from_json_file(dialog->FilePath().c_str());
	ASSERT_TRUE(saved) << "nothing written on Escape";
	OBSSource scene = window->GetCurrentSceneSource();
	OBSDataAutoRelease lists = obs_data_get_obj(saved, obs_source_get_name(scene));
	ASSERT_TRUE(lists);
	EXPECT_EQ(obs_data_get_int(lists, "play_mode"), 3);
	OBSDataArrayAutoRelease rows = obs_data_get_array(lists, "lists");
	EXPECT_EQ(obs_data_array_count(rows), 3u);

	// Reopened on the same scene: the same rows.
	EXPECT_EQ(Open(), dialog);
	EXPECT_EQ(Rows(dialog), (QStringList{a, soonGone, heavy}));

	// A restart: the lists come back from the file, without probing again (no box for
	// the heavy file); a file gone since is kept, marked and cannot be played.
	QFile::remove(soonGone);
	CloseWindow();
	OpenWindow();
	// The old pointer belonged to the closed window, so the dialog is fetched again before use.
	dialog = Open();
	EXPECT_EQ(asked, 1);
	EXPECT_EQ(Rows(dialog), (QStringList{a, soonGone, heavy}));
	EXPECT_EQ(dialog->GetPlayMode(), 3);
	EXPECT_EQ(Media(dialog, 1)->mediaLabel->property("status").toString(), "disable");
	EXPECT_EQ(Media(dialog, 1)->playLabel->text(), "(file not found)");
	EXPECT_FALSE(Action(dialog, 1)->playButton->isEnabled());
	EXPECT_EQ(Media(dialog, 0)->mediaLabel->property("status").toString(), "stop");
}

TEST_F(MediaManagerDialogTest, ARowDroppedOnAnotherMovesPastItAndOtherDropsMoveNothing)
{
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4"), b = Clip("b.mp4"), c = Clip("c.mp4"), d = Clip("d.mp4");
	DropFiles(dialog, {a, b, c, d});
	ASSERT_EQ(Rows(dialog), (QStringList{a, b, c, d}));
	QTableView *table = dialog->Table();
	table->resize(600, 300);

	// Sends the enter, move and drop events of a drag straight to the viewport, with no real
	// mouse. The item view receives its drag events there, and positions are in viewport
	// coordinates. The data is the source row followed by a zero, both as qint32. Returns whether
	// the drop was accepted.
	auto dropRow = [&](int from, QPoint at) {
		QByteArray bytes;
		QDataStream stream(&bytes, QIODevice::WriteOnly);
		stream << qint32(from) << qint32(0);
		QMimeData data;
		data.setData(MediaRowDrag::kMimeType, bytes);
		QWidget *viewport = table->viewport();
		QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
		QApplication::sendEvent(viewport, &enter);
		QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
		QApplication::sendEvent(viewport, &move);
		QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
		QApplication::sendEvent(viewport, &drop);
		return drop.isAccepted();
	};
	auto onRow = [&](int row) {
		return table->visualRect(table->model()->index(row, 0)).center();
	};

	// A dropped row ends at the index of its target. Moving 0 to 2 takes a out of a, b, c, d and
	// puts it back at index 2: b, c, a, d. Moving 3 to 1 then puts d at index 1: b, d, c, a. So a
	// row goes after its target when moving down and before it when moving up.
	EXPECT_TRUE(dropRow(0, onRow(2)));
	EXPECT_EQ(Rows(dialog), (QStringList{b, c, a, d})) << "row 0 dropped on row 2";
	dropRow(3, onRow(1));
	EXPECT_EQ(Rows(dialog), (QStringList{b, d, c, a})) << "row 3 dropped on row 1";
	dropRow(2, onRow(2));
	// Four pixels above the bottom edge lies below the last row, as four rows do not fill the
	// 300-pixel table.
	dropRow(1, QPoint(20, table->viewport()->height() - 4));
	EXPECT_EQ(Rows(dialog), (QStringList{b, d, c, a})) << "onto itself, onto empty space";
	for (int row = 0; row < 4; ++row) {
		ASSERT_TRUE(Action(dialog, row)) << row;
		// After the moves each row's buttons must refer to the row they are shown in, or a click
		// would act on another file.
		EXPECT_EQ(Action(dialog, row)->Item(), table->model()->index(row, 1)) << row;
	}
}

TEST_F(MediaManagerDialogTest, ARowDraggedWithTheMouseGoesAfterTheRowItIsDroppedOn)
{
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4"), b = Clip("b.mp4"), c = Clip("c.mp4");
	DropFiles(dialog, {a, b, c});
	dialog->move(40, 40);
	// This drag goes over the real display in global coordinates, so the window has to be on
	// screen before row positions are worked out.
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
	QTableView *table = dialog->Table();
	auto atRow = [&](int row) {
		const QRect box = table->visualRect(table->model()->index(row, 0));
		return table->viewport()->mapToGlobal(QPoint(box.left() + 200, box.center().y()));
	};
	ASSERT_TRUE(DragOnTheDisplayOnto(table->viewport(), atRow(0), atRow(2)))
	    << "the drop never reached the list";
	Drain();
	EXPECT_EQ(Rows(dialog), (QStringList{b, c, a}));
	EXPECT_EQ(Media(dialog, 2)->mediaLabel->text(), "a.mp4");
}

TEST_F(MediaManagerDialogTest, ALongListMakesRowWidgetsAsRowsComeIntoView)
{
	MediaManagerDialog *dialog = Open();
	QStringList files;
	for (int i = 0; i < 20; ++i) {
		// The names run from "part 00.mp4" to "part 19.mp4". The copies need different paths,
		// since a file already listed is not added again.
		files << clips->filePath(QString("part %1.mp4").arg(i, 2, 10, QChar('0')));
		QFile::copy(Clip("a.mp4"), files.back());
	}
	DropFiles(dialog, files);
	ASSERT_EQ(Rows(dialog), files);
	EXPECT_TRUE(Action(dialog, 0));
	EXPECT_FALSE(Action(dialog, 19)) << "a row out of view has no widgets yet";

	// The list plays on to its last row while that row is out of view.
	dialog->SetPlayMode(2);
	Action(dialog, 0)->playButton->click();
	// The click plays row 0, and 19 calls then step through rows 1 to 19, so the last call
	// recorded must be for files[19].
	for (int row = 1; row < 20; ++row)
		dialog->PlayNext();
	EXPECT_EQ(window->playCalls.back(), std::make_pair(files[19], true));
	EXPECT_FALSE(Action(dialog, 19));

	// Scrolled into view, it shows that it plays.
	QScrollBar *scroll = dialog->Table()->verticalScrollBar();
	// Row widgets are made when a row comes into view, so scrolling to the end is what creates
	// those of row 19. They have to pick up a playing state that was set before they existed.
	scroll->setValue(scroll->maximum());
	Drain();
	ASSERT_TRUE(Action(dialog, 19));
	// The row's state may come a turn of the event loop after its widgets.
	EXPECT_TRUE(QTest::qWaitFor([&] { return Action(dialog, 19)->playButton->isChecked(); },
				    5000));
	EXPECT_EQ(Media(dialog, 19)->mediaLabel->property("status").toString(), "play");
	EXPECT_FALSE(Action(dialog, 18)->playButton->isChecked());
}

TEST_F(MediaManagerDialogTest, OrderAndCircleModesSkipMissingFilesAndCircleStopsAfterOnePass)
{
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4"), b = Clip("b.mp4");
	const QString gone = Missing("gone.mp4");
	DropFiles(dialog, {a, gone, b});
	ASSERT_EQ(Rows(dialog), (QStringList{a, gone, b}));

	auto playOf = [&](int row) {
		Action(dialog, row)->playButton->click();
		Drain();
	};
	// Calling back() on an empty vector is undefined, so an empty pair stands for "nothing played
	// yet" and makes the comparison fail cleanly.
	auto lastPlay = [&]() {
		return window->playCalls.empty() ? std::make_pair(QString(), false)
						 : window->playCalls.back();
	};

	dialog->SetPlayMode(2);
	playOf(0);
	EXPECT_EQ(lastPlay(), std::make_pair(a, true));
	EXPECT_TRUE(Action(dialog, 0)->playButton->isChecked());
	// The row that plays cannot be deleted.
	EXPECT_FALSE(Action(dialog, 0)->deleteButton->isEnabled());
	dialog->PlayNext();
	EXPECT_EQ(lastPlay(), std::make_pair(b, true)) << "the missing row is skipped";
	EXPECT_FALSE(Action(dialog, 0)->playButton->isChecked());
	EXPECT_TRUE(Action(dialog, 2)->playButton->isChecked());
	// The last call would still be for b if nothing happened, so the number of calls is compared,
	// not the last entry.
	const size_t calls = window->playCalls.size();
	dialog->PlayNext();
	EXPECT_EQ(window->playCalls.size(), calls) << "order mode ends after the last row";

	dialog->SetPlayMode(3);
	playOf(2);
	dialog->PlayNext();
	EXPECT_EQ(lastPlay(), std::make_pair(a, true)) << "circle mode wraps";

	// Single and repeat modes hand nothing on.
	for (int mode : {0, 1}) {
		dialog->SetPlayMode(mode);
		const size_t before = window->playCalls.size();
		dialog->PlayNext();
		EXPECT_EQ(window->playCalls.size(), before) << mode;
	}
}

TEST_F(MediaManagerDialogTest, CircleModeOverOnlyMissingFilesPlaysNothing)
{
	// The scene plays a file that is gone since (it became the current row when the
	// list was loaded); no other row can play.
	MediaManagerDialog *dialog = Open();
	const QString gone = Missing("gone.mp4"), gone2 = Missing("gone2.mp4");
	DropFiles(dialog, {gone, gone2});
	// Escape hides the dialog and so writes the list, which the reopened window then loads.
	QTest::keyClick(dialog, Qt::Key_Escape);
	AddMedia(gone, false);
	CloseWindow();
	OpenWindow();
	dialog = Open();
	dialog->SetPlayMode(3);
	// Drops calls recorded while opening, so that what remains comes from PlayNext alone. With
	// both files gone the search has to give up after one round.
	window->playCalls.clear();
	dialog->PlayNext();
	EXPECT_TRUE(window->playCalls.empty());
}

TEST_F(MediaManagerDialogTest, ReopeningShowsThePlayStateOfTheSceneMedia)
{
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4"), b = Clip("b.mp4");
	DropFiles(dialog, {a, b});
	Action(dialog, 1)->playButton->click();
	Drain();
	ASSERT_EQ(PlayingFile(), b);
	dialog->hide();
	// The media stops while the dialog is hidden, so the row's state is stale until reopening
	// refreshes it.
	window->PlayMedia(b, false);
	Open();
	EXPECT_FALSE(Action(dialog, 1)->playButton->isChecked());
	EXPECT_TRUE(Action(dialog, 1)->deleteButton->isEnabled());

	// A restart while the scene plays b: its row is the current, playing one.
	window->PlayMedia(b, true);
	CloseWindow();
	OpenWindow();
	dialog = Open();
	EXPECT_TRUE(Action(dialog, 1)->playButton->isChecked());
	EXPECT_EQ(Media(dialog, 1)->mediaLabel->property("status").toString(), "play");
	EXPECT_FALSE(Action(dialog, 0)->playButton->isChecked());
}

TEST_F(MediaManagerDialogTest, ClearingAsksThenEmptiesTheListAndTakesTheMediaOffTheScene)
{
	MediaManagerDialog *dialog = Open();
	const QString a = Clip("a.mp4");
	DropFiles(dialog, {a});
	Action(dialog, 0)->playButton->click();
	Drain();
	ASSERT_TRUE(window->MediaItem());
	// The first question is refused and must leave the row, the second is accepted. An empty list
	// then leaves the count of questions at 2.
	AnswerNextBox(false);
	dialog->on_clearButton_clicked();
	EXPECT_EQ(Rows(dialog), QStringList{a});
	AnswerNextBox(true);
	dialog->on_clearButton_clicked();
	EXPECT_EQ(asked, 2);
	EXPECT_EQ(Rows(dialog), QStringList{""});
	EXPECT_FALSE(window->MediaItem());
	// An empty list does not ask.
	dialog->on_clearButton_clicked();
	EXPECT_EQ(asked, 2);
}

} // namespace

namespace
{

// The texts of every tip shown while it watches.
class TipWatch : public QObject
{
public:
	// A filter on the application object sees the events of objects throughout the GUI thread, so
	// tips are caught without knowing who creates them.
	TipWatch() { qApp->installEventFilter(this); }
	~TipWatch() override { qApp->removeEventFilter(this); }
	QStringList shown;

protected:
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (event->type() == QEvent::Show && qobject_cast<BasicTips *>(watched)) {
			// The texts are copied as the tip is shown, so they can still be checked after the tip
			// has gone.
			for (QLabel *label : watched->findChildren<QLabel *>())
				shown << label->text();
		}
		// Returning false lets the event go on to its receiver, so watching does not keep a tip
		// from showing.
		return false;
	}
};

TEST_F(MediaManagerDialogTest, AFileDeletedAfterItWasAddedIsFoundWhenItsRowIsAboutToPlay)
{
	MediaManagerDialog *dialog = Open();
	QFile::copy(Clip("a.mp4"), clips->filePath("deleted later.mp4"));
	const QString a = Clip("a.mp4"), gone = clips->filePath("deleted later.mp4");
	const QString c = Clip("c.mp4");
	DropFiles(dialog, {a, gone, c});
	ASSERT_TRUE(Action(dialog, 1)->playButton->isEnabled());
	// The file goes after its row was added and found playable, so its absence can come to light
	// only when the row's turn comes.
	QFile::remove(gone);
	TipWatch tips;

	// In order: the end of the first file skips the deleted one, says so once, and plays
	// the third.
	dialog->SetPlayMode(2);
	Action(dialog, 0)->playButton->click();
	Drain();
	dialog->PlayNext();
	Drain();
	EXPECT_EQ(window->playCalls.back(), std::make_pair(c, true));
	// Looking at the last call alone would miss a failed attempt on the deleted file before c, so
	// the whole record is checked.
	for (const auto &call : window->playCalls)
		EXPECT_NE(call.first, gone) << "the deleted file was asked to play";
	// The media item reports the first file's stop and the third's start as they happen.
	EXPECT_TRUE(ProcessEventsUntil([&]() { return Action(dialog, 2)->playButton->isChecked(); }));
	EXPECT_EQ(Media(dialog, 1)->mediaLabel->property("status").toString(), "disable");
	EXPECT_EQ(Media(dialog, 1)->playLabel->text(), "(file not found)");
	EXPECT_FALSE(Action(dialog, 1)->playButton->isEnabled());
	ASSERT_EQ(tips.shown.filter("deleted later.mp4").size(), 1)
	    << tips.shown.join(" | ").toStdString();

	// Circle mode comes round past it again without telling it twice.
	dialog->SetPlayMode(3);
	dialog->PlayNext();
	Drain();
	EXPECT_EQ(window->playCalls.back(), std::make_pair(a, true));
	EXPECT_EQ(tips.shown.filter("deleted later.mp4").size(), 1);

	// A click on a row whose file went since is told and plays nothing.
	const QString d = clips->filePath("d.mp4");
	QFile::copy(Clip("a.mp4"), d);
	// This is the fourth file, so its row is 3. It is removed straight after the drop, while its
	// play button is still enabled.
	DropFiles(dialog, {d});
	QFile::remove(d);
	const size_t plays = window->playCalls.size();
	Action(dialog, 3)->playButton->click();
	Drain();
	EXPECT_EQ(window->playCalls.size(), plays);
	EXPECT_EQ(tips.shown.filter("d.mp4").size(), 1);
	EXPECT_FALSE(Action(dialog, 3)->playButton->isEnabled());
}

} // namespace
