#include "SettingsFixture.h"
#include "BasicMsgBox.h"
#include "BasicSoftwareUpdate.h"
#include "EventLoopWait.h"
#include "MediaProbe.h"
#include "OBSApp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <media-io/video-io.h>
#include <obs.h>
#include <obs.hpp>

// The record page's folder and format, a recording made with them, and the version page's
// check, idle and while recording.

namespace
{

class RecordAndVersionTest : public SettingsFixture
{
protected:
	void TearDown() override
	{
		SetLatestVersion("");
		SettingsFixture::TearDown();
	}

	// What the start-up's version check leaves for the run.
	static void SetLatestVersion(const char *version)
	{
		config_set_default_string(App()->GetGlobalConfig(), "General", "LatestVersion",
					  version);
	}

	// Picks the folder in the page's folder dialog: its path goes into the name field,
	// which the X server may focus at some moment after the dialog shows, so the pick is
	// tried again until the dialog has closed (or rejected after a deadline).
	void ChangeFolder(const QString &folder)
	{
		auto *timer = new QTimer(qApp);
		QElapsedTimer clock;
		clock.start();
		bool asked = false;
		QObject::connect(timer, &QTimer::timeout, [&, timer]() {
			QFileDialog *picker = nullptr;
			for (QWidget *widget : QApplication::topLevelWidgets())
				if (auto *found = qobject_cast<QFileDialog *>(widget))
					if (found->isVisible())
						picker = found;
			if (!picker)
				return;
			asked = true;
			if (clock.elapsed() > 20000) {
				ADD_FAILURE() << "the folder dialog took no folder";
				picker->reject();
				return;
			}
			if (auto *name = picker->findChild<QLineEdit *>("fileNameEdit"))
				name->setText(folder);
			static_cast<QDialog *>(picker)->accept();
		});
		timer->start(20);
		Child<QListWidget>("listTabWidget")->setCurrentRow(BasicSystemSetting::RecordPage);
		Child<QPushButton>("changeButton")->click();
		delete timer;
		EXPECT_TRUE(asked);
	}

	// The text of the message box the click shows, closing it; empty when none shows.
	QString BoxOf(QPushButton *button)
	{
		QString shown;
		QTimer *watch = WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
			shown = box->findChild<QLabel *>("label")->text();
			box->reject();
		});
		button->click();
		delete watch;
		return shown;
	}

	static bool VideoActive()
	{
		video_t *video = obs_get_video();
		return video && video_output_active(video);
	}
};

TEST_F(RecordAndVersionTest, FolderThatTakesNoFilesIsRefusedWithItsReason)
{
	const QByteArray missing = "/nonexistent/korvolive-recordings";
	ASSERT_NO_FATAL_FAILURE(
	    Start(OutputModeRecord, {}, "[SimpleOutput]\nFilePath=" + missing + "\n"));
	Open();
	QLabel *problem = Child<QLabel>("savePathProblem");
	QLineEdit *path = Child<QLineEdit>("savePathEdit");
	EXPECT_EQ(path->text(), missing);
	ASSERT_TRUE(Shown("savePathProblem"));
	EXPECT_EQ(problem->text(), QTStr("RecordFolderMissing").arg(QString(missing)));
	// A folder the host chose is not made again behind their back.
	EXPECT_FALSE(QFileInfo::exists(missing));

	// No file can be made in /proc, whoever asks.
	ChangeFolder("/proc");
	EXPECT_EQ(problem->text(), QTStr("RecordFolderNotWritable").arg("/proc"));
	EXPECT_EQ(path->text(), missing);
	EXPECT_EQ(Saved("SimpleOutput", "FilePath"), missing);

	QTemporaryDir folder;
	ChangeFolder(folder.path());
	EXPECT_FALSE(Shown("savePathProblem"));
	EXPECT_EQ(path->text(), folder.path());
	EXPECT_EQ(Saved("SimpleOutput", "FilePath"), folder.path());
	// The check leaves nothing behind.
	EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden |
						QDir::NoDotAndDotDot));
}

TEST_F(RecordAndVersionTest, DefaultFolderIsMadeWhenMissing)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord));
	const QString videos = DefaultRecordFolder();
	ASSERT_FALSE(QFileInfo::exists(videos));
	const QByteArray profile = ProfileBytes();
	Open();
	EXPECT_TRUE(QFileInfo(videos).isDir());
	EXPECT_EQ(Child<QLineEdit>("savePathEdit")->text(), videos);
	EXPECT_FALSE(Shown("savePathProblem"));
	CloseDialog();
	// The default stays the profile's default: nothing is written.
	EXPECT_EQ(ProfileBytes(), profile);
	EXPECT_EQ(Saved("SimpleOutput", "FilePath"), "");
}

TEST_F(RecordAndVersionTest, RecordingAfterChoosingMp4IsAnMp4)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRecord));
	QTemporaryDir folder;
	Open();
	ChangeFolder(folder.path());
	EXPECT_TRUE(Child<QRadioButton>("flvRadio")->isChecked());
	Child<QRadioButton>("mp4Radio")->click();
	EXPECT_EQ(Saved("SimpleOutput", "RecFormat"), "mp4");
	CloseDialog();

	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	ASSERT_TRUE(engine->StartStreamOutput());
	ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnStreamingStart") == 1; }, 15000));
	ASSERT_TRUE(ProcessEventsUntil([] { return VideoActive(); }, 10000));

	// While the encoder runs: its size, rate, folder and format stay; the bitrate may
	// change outside RTC mode; an update waits for the end of the live.
	Open();
	for (const char *name : {"resolutionCombo", "fpsCombo", "changeButton", "openButton",
				 "flvRadio", "mp4Radio", "recordButton"})
		EXPECT_FALSE(Child<QWidget>(name)->isEnabled()) << name;
	EXPECT_TRUE(Child<QWidget>("bitrateCombo")->isEnabled());
	// A new bitrate reaches the running encoder at once.
	Choose("bitrateCombo", 5);
	EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), "800");
	{
		OBSDataAutoRelease settings = obs_output_get_settings(EngineProbe::Output());
		EXPECT_EQ(obs_data_get_int(settings, "bitrate"), 800);
	}
	SetLatestVersion("9.9.9");
	EXPECT_EQ(BoxOf(Child<QPushButton>("checkUpdate")), QTStr("Basic.MsgBox.UpdateWarning"));
	CloseDialog();

	// Two seconds of pictures at least (at 15 fps), then the end.
	ASSERT_TRUE(ProcessEventsUntil(
	    [] {
		    obs_output_t *output = EngineProbe::Output();
		    return output && obs_output_get_total_frames(output) >= 30;
	    },
	    15000));
	const QDir recordings(folder.path());
	engine->StopStreamOutput();
	ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnStreamingStop") == 1; }, 15000));

	const QFileInfoList files = recordings.entryInfoList(QDir::Files);
	ASSERT_EQ(files.size(), 1);
	EXPECT_EQ(files[0].suffix(), "mp4");
	QProcess ffprobe;
	ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "format=format_name", "-of",
				  "default=noprint_wrappers=1:nokey=1", files[0].filePath()});
	ASSERT_TRUE(ffprobe.waitForFinished(20000));
	EXPECT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().toStdString();
	EXPECT_TRUE(ffprobe.readAllStandardOutput().contains("mp4"));
	const MediaProbe probe = ProbeMedia(files[0].filePath().toStdString(), false);
	ASSERT_TRUE(probe.ok) << probe.error;
	const ProbedStream *video = probe.Find("video");
	ASSERT_TRUE(video);
	EXPECT_EQ(video->codec, "h264");
	EXPECT_EQ(video->width, 1280);
	EXPECT_EQ(video->height, 720);
}

TEST_F(RecordAndVersionTest, VersionCheckWhileIdle)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	Open();
	Child<QListWidget>("listTabWidget")->setCurrentRow(BasicSystemSetting::VersionPage);
	QPushButton *check = Child<QPushButton>("checkUpdate");
	EXPECT_EQ(Child<QLabel>("versionLabel")->text(), QTStr("CurrentVersion").arg("4.3.1"));

	// No answer from the start-up's check: nothing to say.
	EXPECT_EQ(BoxOf(check), "");
	for (const char *version : {"4.3.1", "4.2.9", "4.2.10"}) {
		SetLatestVersion(version);
		EXPECT_EQ(BoxOf(check), QTStr("Basic.MsgBox.LatestVersion")) << version;
	}

	// A newer one: the start-up's update dialog offers it.
	SetLatestVersion("4.3.2");
	bool offered = false;
	WhenShown<BasicSoftwareUpdate>([&](BasicSoftwareUpdate *update) {
		offered = true;
		update->close();
	});
	QTimer *noBox = WhenShown<BasicMsgBox>([](BasicMsgBox *box) {
		ADD_FAILURE() << "a newer version showed a message box";
		box->reject();
	});
	check->click();
	delete noBox;
	EXPECT_TRUE(offered);
	// Not taken: the settings stay open.
	EXPECT_TRUE(dialog && dialog->isVisible());
}

} // namespace
