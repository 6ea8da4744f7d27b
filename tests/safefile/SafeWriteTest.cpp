#include "SmallDisk.h"

#include <safefile/FileNotices.h>
#include <safefile/SafeWrite.h>
#include <safefile/SetAside.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The test program is linked with fsync wrapped (--wrap=fsync): every fsync of the writer
// comes here first, is noted with the path and size its file had, and may be made to fail.
namespace
{

struct Synced {
	std::string path;
	long long size = -1;
};

std::mutex syncMutex;
std::vector<Synced> synced;
// The path whose fsync fails with EIO; none when empty.
std::string failingSync;

} // namespace

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd)
{
	char link[64];
	snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
	char target[PATH_MAX];
	const ssize_t length = readlink(link, target, sizeof(target) - 1);
	struct stat info;
	Synced entry;
	entry.path = length > 0 ? std::string(target, size_t(length)) : std::string();
	entry.size = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
	bool fail;
	{
		std::lock_guard<std::mutex> lock(syncMutex);
		synced.push_back(entry);
		fail = !failingSync.empty() && entry.path == failingSync;
	}
	if (fail) {
		errno = EIO;
		return -1;
	}
	return __real_fsync(fd);
}

namespace
{

QByteArray Read(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The notices the host would be told, while the object lives.
struct NoticeLog {
	NoticeLog()
	{
		SetFileNoticeHandler([this](const FileNotice &notice) { notices.push_back(notice); });
	}
	~NoticeLog() { SetFileNoticeHandler({}); }
	std::vector<FileNotice> notices;
};

class SafeWriteTest : public ::testing::Test
{
protected:
	QString FilePath(const QString &name) const { return folder.filePath(name); }

	QTemporaryDir folder;
	NoticeLog told;
};

TEST_F(SafeWriteTest, ReplacesTheFileWithTheNewBytesAndLeavesNothingBeside)
{
	const std::string path = FilePath("list.json").toStdString();
	ASSERT_TRUE(WriteFileSafely(path, "first"));
	ASSERT_TRUE(WriteFileSafely(path, "second, longer"));
	EXPECT_EQ(Read(FilePath("list.json")), "second, longer");
	EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"list.json"});
	EXPECT_TRUE(told.notices.empty());
}

// The new bytes are on the disk under the temporary name before that name replaces the
// file, and the rename is made lasting by a sync of the folder after it. A flush the disk
// refuses fails the save and leaves the old file.
TEST_F(SafeWriteTest, TheBytesReachTheDiskBeforeTheyReplaceTheFile)
{
	// The paths the descriptors have are the real ones.
	const QString file = QFileInfo(folder.path()).canonicalFilePath() + "/profile.ini";
	const std::string path = file.toStdString();
	const std::string bytes = "[Video]\nOutputCX=1280\n";
	ASSERT_TRUE(WriteFileSafely(path, "old"));
	{
		std::lock_guard<std::mutex> lock(syncMutex);
		synced.clear();
	}
	ASSERT_TRUE(WriteFileSafely(path, bytes));
	std::vector<Synced> seen;
	{
		std::lock_guard<std::mutex> lock(syncMutex);
		seen = synced;
	}
	std::string order;
	for (const Synced &entry : seen)
		order += entry.path + " ";
	ASSERT_EQ(seen.size(), 2u) << order;
	EXPECT_EQ(seen[0].path, path + ".tmp") << "the temporary file was not flushed";
	EXPECT_EQ(seen[0].size, (long long)bytes.size());
	EXPECT_EQ(seen[1].path, QFileInfo(file).path().toStdString()) << "then the folder";

	{
		std::lock_guard<std::mutex> lock(syncMutex);
		failingSync = path + ".tmp";
	}
	WriteFailure failure;
	const bool saved = WriteFileSafely(path, "never on the disk", {}, &failure);
	{
		std::lock_guard<std::mutex> lock(syncMutex);
		failingSync.clear();
	}
	EXPECT_FALSE(saved);
	EXPECT_EQ(failure.step, "flush");
	EXPECT_EQ(failure.code, EIO);
	EXPECT_EQ(Read(file), QByteArray::fromStdString(bytes));
	EXPECT_FALSE(QFileInfo::exists(file + ".tmp"));
	ASSERT_EQ(told.notices.size(), 1u);
	EXPECT_EQ(told.notices[0].code, EIO);
}

// The fault this writer mends: on a full disk a small file was emptied and the save
// reported success. Now the old bytes stay, the save fails, and the host hears of it
// once for as long as the disk stays full, and again after a save that succeeded.
TEST_F(SafeWriteTest, AFullDiskKeepsTheOldFileAndTellsTheHostOnce)
{
	SmallDisk disk(FilePath("disk"));
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	const QString file = FilePath("disk/global.ini");
	const std::string path = file.toStdString();
	const std::string old(3600, 'o');
	ASSERT_TRUE(WriteFileSafely(path, old));
	ASSERT_TRUE(disk.Fill());

	for (const std::string &bytes : {std::string(1000, 'a'), std::string(4080, 'b'),
					 std::string(20000, 'c')}) {
		WriteFailure failure;
		EXPECT_FALSE(WriteFileSafely(path, bytes, {}, &failure)) << bytes.size();
		EXPECT_EQ(failure.code, ENOSPC);
		EXPECT_EQ(Read(file), QByteArray::fromStdString(old));
		EXPECT_FALSE(QFileInfo::exists(file + ".tmp"));
	}
	ASSERT_EQ(told.notices.size(), 1u);
	EXPECT_EQ(told.notices[0].kind, FileNotice::Kind::SaveFailed);
	EXPECT_EQ(told.notices[0].file, path);
	EXPECT_EQ(told.notices[0].code, ENOSPC);
	EXPECT_EQ(DescribeSaveError(told.notices[0].code), "disk full");

	disk.Free();
	ASSERT_TRUE(WriteFileSafely(path, "room again"));
	ASSERT_TRUE(disk.Fill());
	EXPECT_FALSE(WriteFileSafely(path, std::string(2000, 'd')));
	EXPECT_EQ(Read(file), "room again");
	EXPECT_EQ(told.notices.size(), 2u);
}

TEST_F(SafeWriteTest, ABackupKeepsThePreviousFileAndTheFileIsNeverMissing)
{
	const QString file = FilePath("list.json");
	WriteOptions options;
	options.backupSuffix = ".bak";
	ASSERT_TRUE(WriteFileSafely(file.toStdString(), "one", options));
	EXPECT_FALSE(QFileInfo::exists(file + ".bak"));
	ASSERT_TRUE(WriteFileSafely(file.toStdString(), "two", options));
	ASSERT_TRUE(WriteFileSafely(file.toStdString(), "three", options));
	EXPECT_EQ(Read(file), "three");
	EXPECT_EQ(Read(file + ".bak"), "two");
}

TEST_F(SafeWriteTest, OwnerOnlyFilesAreNeverReadableByOthers)
{
	const QString file = FilePath("global.ini");
	QFile loose(file);
	ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
	loose.close();
	chmod(file.toLocal8Bit().constData(), 0644);
	WriteOptions options;
	options.ownerOnly = true;
	ASSERT_TRUE(WriteFileSafely(file.toStdString(), "[Login]\n123=secret\n", options));
	struct stat info;
	ASSERT_EQ(stat(file.toLocal8Bit().constData(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	// A file that is not owner-only keeps the mode it had.
	chmod(file.toLocal8Bit().constData(), 0640);
	ASSERT_TRUE(WriteFileSafely(file.toStdString(), "[General]\n"));
	ASSERT_EQ(stat(file.toLocal8Bit().constData(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SafeWriteTest, AFolderWhereTheFileShouldBeFailsTheSave)
{
	QDir(folder.path()).mkpath("global.ini");
	WriteFailure failure;
	EXPECT_FALSE(WriteFileSafely(FilePath("global.ini").toStdString(), "x", {}, &failure));
	EXPECT_EQ(failure.step, "rename");
	EXPECT_TRUE(QFileInfo(FilePath("global.ini")).isDir());
	EXPECT_EQ(told.notices.size(), 1u);
}

// Each damaged copy stays: a second set aside never replaces the first.
TEST_F(SafeWriteTest, FilesSetAsideAreNumberedAndEachIsTold)
{
	const QString file = FilePath("room.json");
	auto damage = [&](const QByteArray &bytes) {
		QFile out(file);
		ASSERT_TRUE(out.open(QIODevice::WriteOnly));
		out.write(bytes);
	};
	damage("{first");
	EXPECT_EQ(MoveFileAside(file.toStdString()), (file + ".bad").toStdString());
	damage("{second");
	EXPECT_EQ(MoveFileAside(file.toStdString()), (file + ".bad.2").toStdString());
	damage("{third, read in part");
	EXPECT_EQ(CopyFileAside(file.toStdString(), "{third, read in part"),
		  (file + ".bad.3").toStdString());

	EXPECT_EQ(Read(file + ".bad"), "{first");
	EXPECT_EQ(Read(file + ".bad.2"), "{second");
	EXPECT_EQ(Read(file + ".bad.3"), "{third, read in part");
	EXPECT_EQ(Read(file), "{third, read in part");
	ASSERT_EQ(told.notices.size(), 3u);
	EXPECT_EQ(told.notices[1].kind, FileNotice::Kind::SetAside);
	EXPECT_EQ(told.notices[1].file, file.toStdString());
	EXPECT_EQ(told.notices[1].aside, (file + ".bad.2").toStdString());

	// A folder in the file's place is moved aside as well.
	QFile::remove(file);
	QDir(folder.path()).mkpath("room.json");
	EXPECT_EQ(MoveFileAside(file.toStdString()), (file + ".bad.4").toStdString());
	EXPECT_TRUE(QFileInfo(file + ".bad.4").isDir());
}

TEST_F(SafeWriteTest, ReadWholeFileNamesWhyItCannot)
{
	std::string bytes;
	int code = 0;
	EXPECT_FALSE(ReadWholeFile(FilePath("missing").toStdString(), bytes, &code));
	EXPECT_EQ(code, ENOENT);
	EXPECT_FALSE(ReadWholeFile(folder.path().toStdString(), bytes, &code));
	EXPECT_EQ(code, EISDIR);
	ASSERT_TRUE(WriteFileSafely(FilePath("f").toStdString(), std::string("a\0b", 3)));
	EXPECT_TRUE(ReadWholeFile(FilePath("f").toStdString(), bytes, &code));
	EXPECT_EQ(bytes, std::string("a\0b", 3));
}

} // namespace
