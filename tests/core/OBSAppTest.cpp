#include "OBSApp.h"
#include "OBSTranslator.h"
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>

#include <util/config-file.h>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString &path, const QByteArray &text)
{
	QDir().mkpath(QFileInfo(path).path());
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.write(text);
}

// An application folder with its own small locale and theme files.
class OBSAppTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		roots = new ScopedXdgRoots;
		folder = new QTemporaryDir;
		QString data = folder->filePath("data/korvolive-studio/");
		WriteFile(data + "locale.ini", "[en-US]\nName=English\n[zh-CN]\nName=Chinese\n");
		WriteFile(data + "locale/en-US.ini",
			  "Untitled=\"Untitled\"\nOnlyEnglish=\"English only\"\n");
		WriteFile(data + "locale/zh-CN.ini", "Untitled=\"未命名\"\n");
		WriteFile(data + "themes/Dark.qss", "QWidget { color: #ffffff; }\n");
		QDir::setCurrent(folder->path());

		static int argc = 1;
		static char name[] = "korvolive64";
		static char *argv[] = {name, nullptr};
		app = new OBSApp(argc, argv, nullptr);
		app->AppInit();
		// AppInit moves nowhere: the folder stays the current directory.
		QDir::setCurrent(folder->path());
	}

	static void TearDownTestSuite()
	{
		delete app;
		delete folder;
		delete roots;
	}

	void SetLanguage(const char *language)
	{
		config_set_string(app->GetGlobalConfig(), "General", "Language", language);
		ASSERT_TRUE(app->InitLocale());
	}

	static ScopedXdgRoots *roots;
	static QTemporaryDir *folder;
	static OBSApp *app;
};

ScopedXdgRoots *OBSAppTest::roots;
QTemporaryDir *OBSAppTest::folder;
OBSApp *OBSAppTest::app;

} // namespace

TEST_F(OBSAppTest, InitialisationPreparesFoldersAndDefaults)
{
	for (const char *name : {"medias", "profiler_data", "plugin_config", "profiles", "sources",
				 "global.ini"})
		EXPECT_TRUE(QFile::exists(roots->configFile(name))) << name;
	for (const char *name : {"logs", "crashes"})
		EXPECT_TRUE(QDir(roots->dataRoot() + "/korvolive-studio/" + name).exists()) << name;

	EXPECT_EQ(app->GetTheme(), "Dark");
	EXPECT_STREQ(config_get_string(app->GetGlobalConfig(), "Basic", "Profile"), "Untitled");
}

TEST_F(OBSAppTest, TextLookupFallsBackToEnglishThenToTheKey)
{
	SetLanguage("zh-CN");
	EXPECT_STREQ(app->LookupText("Untitled"), "未命名");
	EXPECT_STREQ(app->LookupText("OnlyEnglish"), "English only");
	EXPECT_STREQ(app->LookupText("No.Such.Key"), "No.Such.Key");

	// Qt's own requests go through the same table.
	OBSTranslator translator;
	EXPECT_EQ(translator.translate("ctx", "Untitled"), QString::fromUtf8("未命名"));
	EXPECT_EQ(translator.translate("ctx", "No.Such.Key"), QString());
	EXPECT_FALSE(translator.isEmpty());
}

TEST_F(OBSAppTest, LanguageWithoutFileStaysEnglish)
{
	SetLanguage("fr-FR");
	EXPECT_EQ(app->GetLocale(), "fr-FR");
	EXPECT_STREQ(app->LookupText("Untitled"), "Untitled");
}

// A Language value that names no language is dropped from global.ini, and the texts
// are the default language's.
TEST_F(OBSAppTest, ALanguageThatNamesNoLanguageIsDropped)
{
	const std::string values[] = {std::string(10 << 20, 'x'), "../../../etc/passwd",
				      "zh-CN\r\nX-Other: 1", "zh-CN;", "z"};
	for (const std::string &value : values) {
		SCOPED_TRACE(value.substr(0, 24));
		SetLanguage(value.c_str());
		EXPECT_EQ(app->GetLocale(), "en-US");
		EXPECT_FALSE(config_has_user_value(app->GetGlobalConfig(), "General", "Language"));
		EXPECT_STREQ(app->LookupText("Untitled"), "Untitled");
	}
	QFile saved(roots->configFile("global.ini"));
	ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
	EXPECT_FALSE(saved.readAll().contains("Language="));

	// A language name stays, with or without a file of its own.
	for (const char *name : {"zh-CN", "fr-FR", "zh_Hant_TW"}) {
		SetLanguage(name);
		EXPECT_EQ(app->GetLocale(), name);
	}
	SetLanguage("en-US");
}

TEST_F(OBSAppTest, SavedEnglishIgnoresCase)
{
	SetLanguage("EN-us");
	EXPECT_STREQ(app->LookupText("Untitled"), "Untitled");
}

TEST_F(OBSAppTest, MissingThemeFails)
{
	EXPECT_FALSE(app->SetTheme("NoSuchTheme", ""));
	EXPECT_TRUE(app->SetTheme("Dark", ""));
}

// Text keys are looked up without regard to case, so two keys of a locale file that differ
// only in case and not in text would give one of them the other's text ("Close" reading
// "Off").
TEST(LocaleFiles, KeysThatDifferOnlyInCaseHaveOneText)
{
	for (const char *name : {"en-US.ini", "zh-CN.ini"}) {
		QFile file(QStringLiteral(KORVO_LOCALE_DIR "/") + name);
		ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
		QMap<QString, QPair<QString, QByteArray>> texts; // folded key: key, text
		for (const QByteArray &line : file.readAll().split('\n')) {
			const int equals = line.indexOf('=');
			if (equals <= 0 || line.startsWith('#') || line.startsWith('['))
				continue;
			const QString key = QString::fromUtf8(line.left(equals)).trimmed();
			const QByteArray text = line.mid(equals + 1).trimmed();
			const auto seen = texts.constFind(key.toLower());
			if (seen != texts.constEnd())
				EXPECT_EQ(seen->second, text)
				    << name << ": " << key.toStdString() << " and "
				    << seen->first.toStdString();
			texts.insert(key.toLower(), {key, text});
		}
	}
}
