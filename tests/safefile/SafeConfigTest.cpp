/*
 * Checks how SafeConfig opens, mends and saves an ini file, with each test working in a temporary
 * folder of its own. The fixture collects the notices the host would get, so a test can compare
 * three things: what Open reported, what lies on the disk, and what the host was told. The files
 * are prepared and read back with plain QFile, so the code under test is not judged by its own
 * reading. The full-disk test needs a small mounted disk and is skipped without one.
 */
#include "SmallDisk.h"

#include <safefile/FileNotices.h>
#include <safefile/SafeConfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <util/config-file.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{

// A file that cannot be opened gives "<missing>", which keeps it apart from an empty file, whose
// result has no bytes.
QByteArray ReadBytes(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT macros return from this helper only: after a failed write the test is marked failed
// but still runs on. The file is closed on return, so the bytes can be read at once.
void Write(const QString &path, const QByteArray &bytes)
{
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	ASSERT_EQ(file.write(bytes), bytes.size());
}

std::string Value(config_t *config, const char *section, const char *key)
{
	const char *value = config_get_string(config, section, key);
	return value ? value : "<none>";
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
QByteArray RandomBytes(int count)
{
	std::mt19937 random(7);
	QByteArray bytes;
	for (int i = 0; i < count; ++i)
		bytes.append(char(random() & 0xFF));
	return bytes;
}

class SafeConfigTest : public ::testing::Test
{
protected:
	SafeConfigTest()
	{
		SetFileNoticeHandler([this](const FileNotice &notice) { told.push_back(notice); });
	}
	// The handler holds this object's pointer and has to go before the told list is destroyed.
	~SafeConfigTest() override { SetFileNoticeHandler({}); }

	QString Ini() const { return folder.filePath("global.ini"); }

	QTemporaryDir folder;
	std::vector<FileNotice> told;
};

// Ends with a line break, so it counts as whole; the test of a cut file shortens it.
const QByteArray saved = "[General]\nLanguage=en-US\nVersion=4.3.1\n\n[Login]\n"
			 "CountChannel=1\nchannel1=100001\n";

TEST_F(SafeConfigTest, SavesWhatLibobsWouldAndReadsItBack)
{
	Write(Ini(), saved);
	SafeConfig config;
	ASSERT_TRUE(config.Open(Ini().toStdString()));
	EXPECT_EQ(config.WhatWasFound(), SafeConfig::Found::Whole);
	EXPECT_EQ(Value(config, "General", "Version"), "4.3.1");
	config_set_string(config, "Login", "LastChannel", "100001");
	config_remove_value(config, "General", "Language");
	ASSERT_TRUE(SaveConfigSafely(config));

	SafeConfig again;
	ASSERT_TRUE(again.Open(Ini().toStdString()));
	EXPECT_EQ(Value(again, "Login", "LastChannel"), "100001");
	EXPECT_EQ(Value(again, "General", "Language"), "<none>");
	EXPECT_EQ(Value(again, "Login", "channel1"), "100001");
	// The raw bytes show that the removed key has left the file itself, not just the parsed
	// configuration.
	EXPECT_FALSE(ReadBytes(Ini()).contains("Language"));
	EXPECT_TRUE(told.empty());
}

// The four forms a damaged global.ini was seen in: each is kept aside, the configuration
// starts empty, and the host is told where the file went.
TEST_F(SafeConfigTest, AnUnreadableFileIsSetAsideAndTheConfigurationStartsEmpty)
{
	struct Case {
		const char *name;
		QByteArray bytes;
		bool folder;
	} const cases[] = {
	    {"empty", QByteArray(), false},
	    {"random", RandomBytes(2000), false},
	    {"cut before its first line ends", "[General]\nLangu", false},
	    {"a folder", QByteArray(), true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The cases share one fixture, so notices of the case before would break the count of one
		// below.
		told.clear();
		// Also clears the .bad file of the case before; with it still there, the next one set
		// aside would get a numbered name instead.
		QDir(folder.path()).removeRecursively();
		QDir().mkpath(folder.path());
		if (c.folder)
			QDir(folder.path()).mkpath("global.ini");
		else
			Write(Ini(), c.bytes);

		SafeConfig config;
		ASSERT_TRUE(config.Open(Ini().toStdString()));
		EXPECT_EQ(config.WhatWasFound(), SafeConfig::Found::SetAside);
		EXPECT_EQ(config.Aside(), (Ini() + ".bad").toStdString());
		EXPECT_EQ(Value(config, "General", "Version"), "<none>");
		// A folder cannot be read as a file: ReadBytes would give "<missing>", not the empty bytes
		// of its case.
		if (!c.folder) {
			EXPECT_EQ(ReadBytes(Ini() + ".bad"), c.bytes);
		}
		ASSERT_EQ(told.size(), 1u);
		EXPECT_EQ(told[0].kind, FileNotice::Kind::SetAside);
		EXPECT_EQ(told[0].aside, (Ini() + ".bad").toStdString());

		config_set_string(config, "General", "Version", "4.3.1");
		ASSERT_TRUE(config.Save());
		EXPECT_EQ(ReadBytes(Ini()), "[General]\nVersion=4.3.1\n");
	}
}

// A file cut short keeps every line that ended; a copy of it as it was stays beside.
TEST_F(SafeConfigTest, AFileCutShortKeepsItsWholeLines)
{
	// The search is case-sensitive and passes over CountChannel, so the text ends in
	// "CountChannel=1\nchann": one whole line, then five letters of a key.
	const QByteArray cut = saved.left(saved.indexOf("channel1") + 5);
	Write(Ini(), cut);
	SafeConfig config;
	ASSERT_TRUE(config.Open(Ini().toStdString()));
	EXPECT_EQ(config.WhatWasFound(), SafeConfig::Found::Mended);
	EXPECT_EQ(Value(config, "General", "Version"), "4.3.1");
	EXPECT_EQ(Value(config, "Login", "CountChannel"), "1");
	EXPECT_EQ(Value(config, "Login", "channel1"), "<none>");
	EXPECT_EQ(ReadBytes(Ini() + ".bad"), cut);
	EXPECT_EQ(ReadBytes(Ini()), cut); // untouched until the next save
	EXPECT_EQ(told.size(), 1u);
}

TEST_F(SafeConfigTest, AFullDiskKeepsTheSavedConfiguration)
{
	SmallDisk disk(folder.filePath("disk"));
	if (!disk.Mounted())
		GTEST_SKIP() << disk.Problem().toStdString();
	const QString ini = folder.filePath("disk/global.ini");
	Write(ini, saved);
	SafeConfig config;
	WriteOptions options;
	options.ownerOnly = true;
	ASSERT_TRUE(config.Open(ini.toStdString(), options));
	// Filled only after Open has succeeded, so that the save is the step that runs out of room.
	ASSERT_TRUE(disk.Fill());
	config_set_string(config, "Login", "LastChannel", "100001");
	EXPECT_FALSE(SaveConfigSafely(config));
	EXPECT_EQ(ReadBytes(ini), saved);
	ASSERT_EQ(told.size(), 1u);
	EXPECT_EQ(told[0].kind, FileNotice::Kind::SaveFailed);
	EXPECT_EQ(told[0].file, ini.toStdString());
}

// A file where a folder of the path should be: nothing could ever be saved there.
TEST_F(SafeConfigTest, APathThatCannotHoldTheFileIsNotOpened)
{
	Write(folder.filePath("profiles"), "a file, not a folder");
	SafeConfig config;
	EXPECT_FALSE(config.Open(folder.filePath("profiles/RevaVeruvoviz.ini").toStdString()));
	EXPECT_EQ(config.Get(), nullptr);
	EXPECT_TRUE(told.empty());
}

TEST_F(SafeConfigTest, OnlyConfigurationsItOpenedAreSaved)
{
	config_t *loose = config_create(Ini().toLocal8Bit().constData());
	config_set_string(loose, "General", "Version", "4.3.1");
	EXPECT_FALSE(SaveConfigSafely(loose));
	EXPECT_FALSE(ReadBytes(Ini()).contains("Version"));
	config_close(loose);
	// An empty file at this path would be set aside when opened; with it removed, Open starts from
	// no file at all.
	QFile::remove(Ini());
	EXPECT_FALSE(SaveConfigSafely(nullptr));

	SafeConfig config;
	ASSERT_TRUE(config.Open(Ini().toStdString()));
	// The bare pointer is kept to show that Close ends its right to be saved, though an open
	// configuration's handle is accepted.
	config_t *handle = config;
	config.Close();
	EXPECT_FALSE(SaveConfigSafely(handle));
}

} // namespace
