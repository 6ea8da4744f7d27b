// The play-list without its dialog: rows, play modes and moves, the file with its backup,
// and the table model the dialog shows; real files in a folder of the test's own.
#include "MediaPlayList.h"
#include "MediaPlayListFile.h"
#include "MediaPlayListModel.h"
#include "QStringPrinter.h"
#include "SmallDisk.h"

#include <safefile/FileNotices.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace
{

// What the host would be told of the files, while it lives.
struct ToldFiles {
	ToldFiles()
	{
		SetFileNoticeHandler([this](const FileNotice &notice) { told.push_back(notice); });
	}
	~ToldFiles() { SetFileNoticeHandler({}); }
	std::vector<FileNotice> told;
};

QByteArray Bytes(const std::string &path)
{
	QFile file(QString::fromStdString(path));
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class MediaPlayListTest : public ::testing::Test
{
protected:
	// A file that is there.
	QString File(const QString &name)
	{
		const QString path = dir.filePath(name);
		QFile file(path);
		EXPECT_TRUE(file.open(QIODevice::WriteOnly));
		return path;
	}
	QString Gone(const QString &name) const { return dir.filePath("gone/" + name); }
	std::string ListPath() const { return dir.filePath("medias/100001.json").toStdString(); }

	// Writes the play-list file (or one beside it) with the scene's rows.
	void WriteList(const std::string &path, const QStringList &paths, long long mode = 0,
		       const char *scene = "Scene")
	{
		OBSDataArrayAutoRelease rows = obs_data_array_create();
		for (const QString &p : paths) {
			OBSDataAutoRelease row = obs_data_create();
			obs_data_set_string(row, "path", p.toUtf8().constData());
			obs_data_array_push_back(rows, row);
		}
		OBSDataAutoRelease lists = obs_data_create();
		obs_data_set_int(lists, "play_mode", mode);
		obs_data_set_array(lists, "lists", rows);
		OBSDataAutoRelease data = obs_data_create();
		obs_data_set_obj(data, scene, lists);
		QDir().mkpath(QString::fromStdString(path).section('/', 0, -2));
		ASSERT_TRUE(obs_data_save_json(data, path.c_str()));
	}
	// The scene's rows as the file at path holds them.
	static QStringList RowsIn(const std::string &path, const char *scene = "Scene")
	{
		MediaPlayList list;
		list.Load(path);
		list.SelectScene(scene);
		return PathsOf(list);
	}
	static QStringList PathsOf(const MediaPlayList &list)
	{
		QStringList paths;
		for (int row = 0; row < list.Count(); ++row)
			paths << list.At(row).path;
		return paths;
	}

	QTemporaryDir dir;
};

} // namespace

TEST_F(MediaPlayListTest, NextFollowsTheModeAndSkipsFilesGoneThenOrSince)
{
	struct Case {
		MediaPlayMode mode;
		int current;
		int next;
		std::vector<int> foundMissing;
	} cases[] = {
	    {PlayModeSingle, 0, -1, {}},
	    {PlayModeRepeat, 0, -1, {}},
	    // Row 1 was missing when it was added: skipped, not news.
	    {PlayModeOrder, 0, 2, {}},
	    // Row 3's file went after it was added: found now, marked and skipped.
	    {PlayModeOrder, 2, 4, {3}},
	    {PlayModeOrder, 4, -1, {}},
	    {PlayModeCircle, 4, 0, {}},
	    {PlayModeCircle, 2, 4, {3}},
	    // Mode values of no mode count as single.
	    {MediaPlayList::ModeOf(7), 0, -1, {}},
	};
	for (const Case &c : cases) {
		const QString a = File("a.mp4"), b = File("b.mp4"), soon = File("soon gone.mp4"),
			      d = File("d.mp4");
		MediaPlayList list;
		for (const QString &path : {a, Gone("never.mp4"), b, soon, d})
			list.Append(path);
		QFile::remove(soon);
		list.SetMode(c.mode);
		list.SetCurrent(c.current, false);
		std::vector<int> missing;
		EXPECT_EQ(list.Next(&missing), c.next) << c.mode << " from " << c.current;
		EXPECT_EQ(missing, c.foundMissing) << c.mode << " from " << c.current;
		for (int row : c.foundMissing)
			EXPECT_FALSE(list.Exists(row));
		// A row found missing is news once: the next pass skips it quietly.
		missing.clear();
		list.Next(&missing);
		EXPECT_TRUE(missing.empty()) << c.mode << " from " << c.current;
	}
}

TEST_F(MediaPlayListTest, CircleComesBackToTheCurrentRowLastAndEndsAfterOnePass)
{
	MediaPlayList list;
	list.SetMode(PlayModeCircle);
	list.Append(File("only.mp4"));
	list.Append(Gone("gone.mp4"));
	list.SetCurrent(0, true);
	EXPECT_EQ(list.Next(), 0) << "a single playable row plays again";

	MediaPlayList gone;
	gone.SetMode(PlayModeCircle);
	gone.Append(Gone("one.mp4"));
	gone.Append(Gone("two.mp4"));
	gone.SetCurrent(0, true);
	EXPECT_EQ(gone.Next(), -1);
	gone.SetCurrent(-1, false);
	EXPECT_EQ(gone.Next(), -1) << "no current row: nothing ended";
}

TEST_F(MediaPlayListTest, ARowDroppedOnAnotherEndsThereAndTheCurrentRowGoesWithItsFile)
{
	struct Case {
		int from, to;
		bool moves;
		QString order;
	} cases[] = {
	    {0, 2, true, "bcad"},  {3, 1, true, "adbc"},   {2, 2, false, "abcd"},
	    {1, 4, false, "abcd"}, {-1, 0, false, "abcd"}, {1, 0, true, "bacd"},
	};
	for (const Case &c : cases) {
		MediaPlayList list;
		for (const char *name : {"a", "b", "c", "d"})
			list.Append(File(name));
		list.SetCurrent(2, true);
		EXPECT_EQ(list.Move(c.from, c.to), c.moves) << c.from << "->" << c.to;
		QString order;
		for (int row = 0; row < list.Count(); ++row)
			order += QFileInfo(list.At(row).path).fileName();
		EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
		ASSERT_GE(list.Current(), 0);
		EXPECT_EQ(QFileInfo(list.At(list.Current()).path).fileName(), "c");
		EXPECT_TRUE(list.IsPlaying());
	}
	// Deleting rows above the current one keeps it; deleting it leaves none.
	MediaPlayList list;
	for (const char *name : {"a", "b", "c"})
		list.Append(File(name));
	list.SetCurrent(2, true);
	list.Remove(0);
	EXPECT_EQ(list.Current(), 1);
	list.Remove(1);
	EXPECT_EQ(list.Current(), -1);
	EXPECT_FALSE(list.IsPlaying());
}

TEST_F(MediaPlayListTest, AStoredListWithOddModesDuplicatesAndTenThousandRowsLoads)
{
	QStringList stored;
	for (int i = 0; i < 10000; ++i)
		stored << (i % 2 ? Gone(QString("part %1.mp4").arg(i)) : dir.filePath("here.mp4"));
	File("here.mp4");
	WriteList(ListPath(), stored, 9);

	MediaPlayList list;
	list.Load(ListPath());
	list.SelectScene("Scene");
	EXPECT_EQ(list.Mode(), PlayModeSingle);
	// The same file listed 5,000 times is one row.
	ASSERT_EQ(list.Count(), 5001);
	EXPECT_TRUE(list.Exists(0));
	EXPECT_FALSE(list.Exists(1));
	EXPECT_EQ(list.RowOf(Gone("part 9999.mp4")), 5000);

	// A scene the file does not know shows an empty list.
	list.SelectScene("Other");
	EXPECT_EQ(list.Count(), 0);
}

TEST_F(MediaPlayListTest, AListCutOffBetweenTheTwoRenamesOfASaveComesBack)
{
	// An older version's save renamed the file to ".bak" and was killed before it
	// renamed its temporary file to the file: no file, the list before in ".bak".
	QStringList rows;
	for (int i = 0; i < 3000; ++i)
		rows << dir.filePath(QString("lesson %1.mp4").arg(i));
	WriteList(ListPath() + ".bak", rows);
	ASSERT_FALSE(QFile::exists(QString::fromStdString(ListPath())));

	MediaPlayList list;
	list.Load(ListPath());
	list.SelectScene("Scene");
	EXPECT_EQ(list.Count(), 3000) << "the list was not taken from its backup";

	// Two saves later both the file and its backup still hold the list.
	for (int save = 0; save < 2; ++save) {
		list.StoreScene();
		ASSERT_TRUE(list.Save());
	}
	EXPECT_EQ(RowsIn(ListPath()).size(), 3000);
	EXPECT_EQ(RowsIn(ListPath() + ".bak").size(), 3000);

	// Killed with the new list complete in ".tmp": the newer list is the one taken.
	QFile::remove(QString::fromStdString(ListPath()));
	WriteList(ListPath() + ".tmp", rows.mid(0, 10));
	EXPECT_EQ(RowsIn(ListPath()).size(), 10);
}

TEST_F(MediaPlayListTest, ADamagedFileGivesWayToTheListSavedBefore)
{
	const QString a = File("a.mp4"), b = File("b.mp4");
	MediaPlayList list;
	list.Load(ListPath());
	list.SelectScene("Scene");
	list.Append(a);
	list.StoreScene();
	ASSERT_TRUE(list.Save());
	list.Append(b);
	list.StoreScene();
	ASSERT_TRUE(list.Save());
	EXPECT_EQ(RowsIn(ListPath()), QStringList({a, b}));
	EXPECT_EQ(RowsIn(ListPath() + ".bak"), QStringList({a})) << "the save before is the backup";

	// The file is cut short (a crash of an older version while writing it).
	QFile file(QString::fromStdString(ListPath()));
	ASSERT_TRUE(file.open(QIODevice::ReadWrite));
	ASSERT_TRUE(file.resize(file.size() / 2));
	file.close();
	EXPECT_EQ(RowsIn(ListPath()), QStringList({a}));

	// Saving over the damaged file keeps the good backup: the damage never becomes it.
	MediaPlayList again;
	again.Load(ListPath());
	again.SelectScene("Scene");
	again.StoreScene();
	ASSERT_TRUE(again.Save());
	EXPECT_EQ(RowsIn(ListPath() + ".bak"), QStringList({a}));
	EXPECT_EQ(RowsIn(ListPath()), QStringList({a}));
}

// On a full disk the play-list keeps what it held, its backup stays the list before it,
// and the host hears of it once while the disk stays full.
TEST_F(MediaPlayListTest, AFullDiskKeepsTheListAndItsBackupAndTellsTheHostOnce)
{
	const QString folder = dir.filePath("medias");
	ASSERT_TRUE(QDir().mkpath(folder));
	SmallDisk disk(folder);
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	ToldFiles host;
	const std::vector<FileNotice> &told = host.told;

	MediaPlayList list;
	list.Load(ListPath());
	list.SelectScene("Scene");
	for (int i = 0; i < 8; ++i)
		list.Append(File(QString("lesson %1.mp4").arg(i)));
	list.StoreScene();
	ASSERT_TRUE(list.Save());
	list.Append(File("lesson 8.mp4"));
	list.StoreScene();
	ASSERT_TRUE(list.Save());
	const QByteArray saved = Bytes(ListPath()), backup = Bytes(ListPath() + ".bak");
	ASSERT_EQ(RowsIn(ListPath()).size(), 9);
	ASSERT_EQ(RowsIn(ListPath() + ".bak").size(), 8);

	ASSERT_TRUE(disk.Fill());
	for (int save = 0; save < 3; ++save) {
		list.Append(File(QString("added on a full disk %1.mp4").arg(save)));
		list.StoreScene();
		EXPECT_FALSE(list.Save());
	}
	EXPECT_EQ(Bytes(ListPath()), saved);
	EXPECT_EQ(Bytes(ListPath() + ".bak"), backup);
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told[0].kind, FileNotice::Kind::SaveFailed);
	EXPECT_EQ(told[0].file, ListPath());
	EXPECT_EQ(told[0].code, ENOSPC);

	disk.Free();
	ASSERT_TRUE(list.Save());
	EXPECT_EQ(RowsIn(ListPath()).size(), 12);
}

TEST_F(MediaPlayListTest, TheModelTellsTheViewsOfEachRowAndDragsRowsUnderItsOwnType)
{
	MediaPlayList list;
	MediaPlayListModel model(list, nullptr);
	EXPECT_EQ(model.rowCount(), 1) << "the placeholder row";
	EXPECT_TRUE(model.IsPlaceholder(0));
	EXPECT_FALSE(model.index(0, 0).data(MediaPlayListModel::PathRole).isValid());
	EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);

	QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
	QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
	QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
	QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
	const QString a = File("a"), b = File("b"), c = File("c");
	ASSERT_TRUE(model.Append(a));
	EXPECT_EQ(removed.count(), 1) << "the placeholder goes";
	EXPECT_FALSE(model.Append(a)) << "a listed file is not added twice";
	model.Append(b);
	model.Append(c);
	EXPECT_EQ(inserted.count(), 3);
	EXPECT_EQ(model.rowCount(), 3);

	// Playing a row changes that row; playing another changes both.
	model.SetCurrent(1, true);
	ASSERT_EQ(changed.count(), 1);
	EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
	EXPECT_TRUE(model.index(1, 0).data(MediaPlayListModel::PlayingRole).toBool());
	changed.clear();
	model.SetCurrent(2, true);
	ASSERT_EQ(changed.count(), 2);
	EXPECT_FALSE(model.index(1, 0).data(MediaPlayListModel::PlayingRole).toBool());

	// A row travels under the play-list's own type; Qt's item-list type moves nothing.
	std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(0, 0)}));
	ASSERT_TRUE(dragged);
	EXPECT_EQ(dragged->formats(), QStringList{MediaPlayListModel::kRowMimeType});
	EXPECT_FALSE(dragged->hasFormat("application/x-qabstractitemmodeldatalist"));
	QMimeData foreign;
	foreign.setData("application/x-qabstractitemmodeldatalist",
			dragged->data(MediaPlayListModel::kRowMimeType));
	EXPECT_FALSE(model.dropMimeData(&foreign, Qt::MoveAction, -1, -1, model.index(2, 0)));
	ASSERT_TRUE(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model.index(2, 0)));
	EXPECT_EQ(moved.count(), 1);
	EXPECT_EQ(model.index(2, 0).data(MediaPlayListModel::PathRole).toString(), a);
	EXPECT_EQ(model.index(1, 0).data(MediaPlayListModel::PathRole).toString(), c);
	EXPECT_TRUE(model.index(1, 0).data(MediaPlayListModel::PlayingRole).toBool())
	    << "the playing row moved up with its file";

	// The last row out brings the placeholder back.
	removed.clear();
	inserted.clear();
	for (int i = 0; i < 3; ++i)
		model.Remove(0);
	EXPECT_EQ(removed.count(), 3);
	EXPECT_EQ(inserted.count(), 1);
	EXPECT_TRUE(model.IsPlaceholder(0));
}
