/*
 * Works the settings dialog through its widgets and checks what comes of it outside the dialog. A
 * test signs in and starts the engine with Start, builds the dialog with Open, then clicks or
 * chooses in widgets found by object name. Results are read back from the saved files, from the
 * calls EngineProbe has noted and from libobs itself, so a choice that only shows on screen does
 * not pass. Start has to come before Open, and a test that needs the dialog to take in a new room,
 * mode or profile closes it and opens another.
 */
#include "SettingsFixture.h"
#include "BasicMsgBox.h"
#include "EventLoopWait.h"
#include "OBSApp.h"
#include "PendingVideoReset.h"

#include "EngineEventObserve.h"
#include "EngineTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

#include <obs.h>

#include <map>
#include <string>

// The system settings dialog on a started engine: what shows by mode, room and role, what
// each change writes to the saved files and tells the engine, and what an untouched or a
// damaged profile leaves behind.

namespace
{

using Visibility = std::map<std::string, bool>;

// The size libobs renders at now, not the one stored in the profile; the two differ while a change
// waits for a live to end.
QSize Canvas()
{
	// Zeroed first, so a query that fills in nothing gives 0x0, which no test expects.
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	return QSize(int(ovi.base_width), int(ovi.base_height));
}

// A file that cannot be opened gives the same empty bytes as an empty file, so a test that
// compares two reads has to check first that there is something to compare.
QByteArray FileBytes(const QString &path)
{
	QFile file(path);
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds nothing to the fixture; the separate name gives these tests a suite of their own.
class SystemSettingsTest : public SettingsFixture
{
};

// Takes one engine through several sign-ins and modes. A case lists only the rows that matter to
// it and a row left out is not checked, so a new row has to be added to each case it concerns.
TEST_F(SystemSettingsTest, RowsFollowModeRoomAndRole)
{
	struct Case {
		const char *what;
		int mode;
		QJsonObject reply;
		Visibility shown;
	} cases[] = {
	    {"CDN",
	     OutputModeCDN,
	     {},
	     {{"rateCtrlLabel", true}, {"cbrRadio", true}, {"presetCombo", true},
	      {"presetTips", true}, {"crfRadio", false}, {"deskRecOpen", false},
	      {"mixStreamLabel", false}, {"MixStreamButton", false}, {"nlsOpenRadio", false},
	      {"showMouseCheckBox", false},
	      {"hardwareAccelerateComboBox", false}, {"hardwareAccelerateCheckBox", true}}},
	    {"CDN with fixed quality",
	     OutputModeCDN,
	     {{"clientUseFixImageQualityEnabled", "Y"}},
	     {{"crfRadio", true}}},
	    {"RTC host of a mixed room",
	     OutputModeRTC,
	     {{"multiplexingEnabled", "Y"}, {"clientUseFixImageQualityEnabled", "Y"}},
	     {{"rateCtrlLabel", false}, {"vbrRadio", false}, {"crfRadio", false},
	      {"presetLabel", false}, {"presetCombo", false}, {"deskRecLabel", true},
	      {"deskRecOpen", true}, {"mixStreamLabel", true}, {"singleMixBtn", true},
	      {"masterMixBtn", true}, {"MixStreamButton", true}}},
	    {"RTC guest of a mixed room",
	     OutputModeRTC,
	     {{"multiplexingEnabled", "Y"}, {"role", "guest"}},
	     {{"mixStreamLabel", false}, {"multiMixBtn", false}, {"MixStreamButton", true}}},
	    {"RTC host of a room without mixing",
	     OutputModeRTC,
	     {},
	     {{"mixStreamLabel", false}, {"MixStreamButton", false}}},
	    {"Record",
	     OutputModeRecord,
	     {{"raceAnswerEnabled", "Y"}},
	     {{"rateCtrlLabel", false}, {"cbrRadio", false}, {"deskRecOpen", false},
	      {"nlsLabel", true}, {"nlsOpenRadio", true}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::string message;
		// The reply is read into the existing room and the mode set to match before the dialog is
		// built, since the rows depend on both.
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(c.reply)), message), 0);
		LiveCoreEngine::GetEngine()->ResetOutputMode(c.mode);
		// Meant for the first case, which finds the engine stopped: Start signs in with the same
		// reply and starts it. Later cases keep that engine and only change its mode.
		if (!LiveCoreEngine::GetEngine()->IsStarted())
			ASSERT_NO_FATAL_FAILURE(Start(c.mode, c.reply));
		Open();
		for (const auto &row : c.shown)
			EXPECT_EQ(Shown(row.first.c_str()), row.second) << row.first;
		// This system offers no composition switch: none shows.
		EXPECT_FALSE(Shown("aeroCheckBox"));
		// The next case needs a dialog built after its own sign-in, so this one must be gone by
		// then.
		CloseDialog();
	}
}

TEST_F(SystemSettingsTest, CloudClassListsNoRecordPage)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN, {{"liveScene", "ppt"}}));
	Open();
	QListWidget *list = Child<QListWidget>("listTabWidget");
	// The record page is hidden in the list, not taken out of it. The count stays 4 and the row
	// numbers go on matching the pages: row 2 still opens otherPage, although it is the second
	// entry one sees.
	ASSERT_EQ(list->count(), 4);
	EXPECT_FALSE(list->item(0)->isHidden());
	EXPECT_TRUE(list->item(1)->isHidden());
	EXPECT_FALSE(list->item(2)->isHidden());
	EXPECT_FALSE(list->item(3)->isHidden());
	list->setCurrentRow(2);
	EXPECT_EQ(Child<QStackedWidget>("stackWidget")->currentWidget()->objectName(), "otherPage");
}

// Checks each write from two sides: the key appears under RtcOutput, and the same key under
// SimpleOutput stays empty, so choices made in RTC mode do not leak into those of CDN mode.
TEST_F(SystemSettingsTest, RtcModeWritesTheVideoKeysToRtcOutput)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRTC, {{"rtcMaxResolution", 360}}));
	Open();
	QComboBox *resolution = Child<QComboBox>("resolutionCombo");
	// A limit of 360 leaves the two sizes of that height, 640x360 and 480x360, so index 1 below is
	// 480x360.
	ASSERT_EQ(resolution->count(), 2);
	EXPECT_EQ(resolution->itemText(0), "640x360(16:9) " + QTStr("Suggestion"));
	EXPECT_EQ(resolution->currentIndex(), 0);

	Choose("resolutionCombo", 1);
	EXPECT_EQ(Saved("RtcOutput", "OutputCX"), "480");
	EXPECT_EQ(Saved("RtcOutput", "OutputCY"), "360");
	EXPECT_EQ(Saved("SimpleOutput", "OutputCX"), "");
	// No window here: the engine's canvas follows at once.
	EXPECT_EQ(Canvas(), QSize(480, 360));

	// The list starts at 300 and rises by 100, so index 2 is 300 + 2 * 100 = 500.
	Choose("bitrateCombo", 2);
	EXPECT_EQ(Saved("RtcOutput", "VBitrate"), "500");
	EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), "");
	// The rate control and preset are not offered in RTC mode and stay unwritten.
	EXPECT_EQ(Saved("SimpleOutput", "VRateControl"), "");
	EXPECT_EQ(Saved("SimpleOutput", "Preset"), "");
}

// The counterpart for CDN mode, where the keys go to SimpleOutput. A new frame rate needs the
// video reset, while a new bitrate reaches the encoder through UpdateOutput.
TEST_F(SystemSettingsTest, CdnModeWritesSimpleOutputAndUpdatesTheEncoder)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN, {{"maxRate", "1000"}}));
	Open();
	QComboBox *resolution = Child<QComboBox>("resolutionCombo");
	// The nine sizes, then the X screen's own (when it is not larger than 4096 a side).
	const QSize screen = QGuiApplication::primaryScreen()->size() * dialog->devicePixelRatio();
	// Qt reports the screen in logical pixels, hence the device pixel ratio above. A side of
	// exactly 4096 is still listed.
	const bool listed = screen.width() <= 4096 && screen.height() <= 4096;
	ASSERT_EQ(resolution->count(), 9 + (listed ? 1 : 0));
	if (listed)
		EXPECT_EQ(resolution->itemText(9), QString("%1x%2 %3")
							.arg(screen.width())
							.arg(screen.height())
							.arg(QTStr("MonotorSize")));
	EXPECT_EQ(resolution->currentText(), "1280x720(16:9) " + QTStr("Suggestion"));

	// The rates are 5, 10, 15, 20, 25 and 30, so index 4 is 25. libobs keeps the rate as a
	// fraction, which is why the check below divides.
	Choose("fpsCombo", 4);
	EXPECT_EQ(Saved("SimpleOutput", "FPSInt"), "25");
	EXPECT_TRUE(EngineProbe::WasCalled("ResetVideo"));
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	EXPECT_EQ(ovi.fps_num / ovi.fps_den, 25u);

	// With a limit of 1000 the list has eight entries, 300 to 1000, so index 7 is the last.
	Choose("bitrateCombo", 7);
	EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), "1000");
	EXPECT_TRUE(EngineProbe::WasCalled("UpdateOutput"));
	Choose("presetCombo", 3);
	EXPECT_EQ(Saved("SimpleOutput", "Preset"), "medium");
	Child<QRadioButton>("vbrRadio")->click();
	EXPECT_EQ(Saved("SimpleOutput", "VRateControl"), "VBR");
	EXPECT_EQ(Saved("RtcOutput", "VBitrate"), "");
	// Nothing said about later: no output runs.
	EXPECT_FALSE(Shown("applyLaterTip"));
}

// The list runs from 300 in steps of 100 up to the room's maxRate. A limit of 350 admits 300 alone
// and 250 admits nothing. A billion stops at 20000, which makes (20000 - 300) / 100 + 1 = 198
// entries, and the text "-5" gives the same long list.
TEST_F(SystemSettingsTest, BitrateListFollowsTheRoomsLimit)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	struct Case {
		QJsonValue maxRate;
		int entries;
	} cases[] = {{QJsonValue(), 8}, {"350", 1}, {"250", 0}, {"1000000000", 198}, {"-5", 198}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.maxRate.toString().toStdString());
		std::string message;
		const QStringList removed = c.maxRate.isUndefined() ? QStringList{"maxRate"}
								    : QStringList{};
		QJsonObject changes;
		if (!c.maxRate.isUndefined())
			changes["maxRate"] = c.maxRate;
		// The engine keeps running across the cases; only the room's data changes, and the dialog
		// opened next builds its list from it.
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(changes, removed)), message), 0);
		Open();
		QComboBox *bitrate = Child<QComboBox>("bitrateCombo");
		ASSERT_EQ(bitrate->count(), c.entries);
		// Entry 3 is 300 + 3 * 100 = 600, and in the long list entry 197 is 300 + 197 * 100 =
		// 20000.
		if (c.entries == 8)
			EXPECT_EQ(bitrate->itemText(3), "600 kbps " + QTStr("Suggestion"));
		if (c.entries == 198)
			EXPECT_EQ(bitrate->itemText(197), "20000 kbps ");
		CloseDialog();
	}
}

// Opening the dialog, looking through it and closing it must write nothing. If it saved what it
// shows, defaults would end up in the profile as though someone had chosen them.
TEST_F(SystemSettingsTest, UntouchedDialogLeavesEveryFileAsItWas)
{
	// Values the dialog cannot offer, of the wrong type or out of range: the engine mends
	// them as it starts, and the dialog shows the defaults they gave way to.
	const QByteArray damaged = "[SimpleOutput]\nOutputCX=99999\nOutputCY=abc\nFPSInt=60\n"
				   "VBitrate=fast\nPreset=ultraslow\nVRateControl=XYZ\n"
				   "RecFormat=MP4\n\n[Output]\nMixLayout=7\n\n[Audio]\n"
				   "ChannelSetup=5.1\n\n[BasicWindow]\nRecordWhenStreaming=maybe\n";
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN, {}, damaged));
	// The engine's start took them out of the file.
	for (const char *key :
	     {"OutputCX", "OutputCY", "FPSInt", "VBitrate", "Preset", "VRateControl", "RecFormat"})
		EXPECT_EQ(Saved("SimpleOutput", key), "") << key;
	EXPECT_EQ(Saved("Output", "MixLayout"), "");
	EXPECT_EQ(Saved("Audio", "ChannelSetup"), "");
	// Read after Start, because the engine's mending has changed the file by then, and before
	// Open, so that a later difference can only come from the time the dialog was up.
	const QByteArray profile = ProfileBytes();
	const QByteArray global = FileBytes(globalIniPath);
	// Without these two checks, a pair of failed reads would compare as equal further down.
	ASSERT_FALSE(profile.isEmpty());
	ASSERT_FALSE(global.isEmpty());

	Open();
	// Each shows what the engine runs with: the default.
	const QString suggested = QTStr("Suggestion");
	EXPECT_EQ(Child<QComboBox>("resolutionCombo")->currentText(), "1280x720(16:9) " + suggested);
	EXPECT_EQ(Child<QComboBox>("fpsCombo")->currentText(), "15 fps " + suggested);
	EXPECT_EQ(Child<QComboBox>("bitrateCombo")->currentText(), "600 kbps " + suggested);
	// The preset list shows numbers in place of the encoder's names; 1 stands for veryfast.
	EXPECT_EQ(Child<QComboBox>("presetCombo")->currentText(), "1 " + suggested);
	EXPECT_TRUE(Child<QRadioButton>("cbrRadio")->isChecked());
	EXPECT_TRUE(Child<QRadioButton>("flvRadio")->isChecked());
	EXPECT_TRUE(Child<QRadioButton>("stereoRadio")->isChecked());
	EXPECT_TRUE(Child<QRadioButton>("singleMixBtn")->isChecked());
	// Brings up the pages in turn, to catch one that writes merely because it is shown.
	for (int page = 0; page < 4; ++page)
		Child<QListWidget>("listTabWidget")->setCurrentRow(page);
	CloseDialog();

	EXPECT_EQ(ProfileBytes(), profile);
	EXPECT_EQ(FileBytes(globalIniPath), global);
	// The start-up file did not have to exist, and looking at the choices kept in it must not
	// create it.
	EXPECT_FALSE(QFile::exists(roots->configFile("InitialConfig.ini")));

	// A change writes that value alone.
	Open();
	Choose("fpsCombo", 5);
	EXPECT_EQ(Saved("SimpleOutput", "FPSInt"), "30");
	EXPECT_EQ(Saved("SimpleOutput", "OutputCX"), "");
	EXPECT_EQ(Saved("SimpleOutput", "Preset"), "");
	// This text is neither true nor false, yet it survives a write to another key: saving one
	// choice does not tidy up the rest.
	EXPECT_EQ(Saved("BasicWindow", "RecordWhenStreaming"), "maybe");
}

// Both changes are saved at once, but the canvas stays at 1280x720 while an output is active.
// PendingVideoReset holds the work until the output has ended and then applies size and rate.
TEST_F(SystemSettingsTest, VideoChangedWhileLiveAppliesAfterTheLive)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	ASSERT_EQ(Canvas(), QSize(1280, 720));
	// An output that has not yet taken frames: the canvas cannot be rebuilt.
	EngineProbe::ForceActive(1);
	Open();
	ASSERT_TRUE(Child<QComboBox>("resolutionCombo")->isEnabled());
	// Index 2 is 960x540; only the width is checked in the file, and the height shows in the
	// canvas later.
	Choose("resolutionCombo", 2);
	EXPECT_EQ(Saved("SimpleOutput", "OutputCX"), "960");
	EXPECT_EQ(Canvas(), QSize(1280, 720));
	ASSERT_TRUE(Shown("applyLaterTip"));
	EXPECT_EQ(Child<QLabel>("applyLaterTip")->text(), QTStr("VideoAppliesAfterLive"));
	Choose("fpsCombo", 0);
	EXPECT_EQ(Saved("SimpleOutput", "FPSInt"), "5");
	EXPECT_TRUE(PendingVideoReset::Armed());
	// Closed before the live ends, so the waiting reset is shown to work without the dialog.
	CloseDialog();

	// Lifts the forced state. The reset runs from the event loop, so the checks process events
	// while they wait instead of looking once.
	EngineProbe::ForceActive(-1);
	EXPECT_TRUE(ProcessEventsUntil([] { return Canvas() == QSize(960, 540); }, 5000));
	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	EXPECT_EQ(ovi.fps_num / ovi.fps_den, 5u);
	// Disarming may come a little after the new canvas, so it gets a wait of its own.
	EXPECT_TRUE(ProcessEventsUntil([] { return !PendingVideoReset::Armed(); }, 5000));
}

// Unlike the canvas size, the preset is handed on through UpdateOutput even during a live; the tip
// tells the user that it counts from the next one.
TEST_F(SystemSettingsTest, PresetChangedWhileLiveSaysItAppliesNextTime)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	EngineProbe::ForceActive(1);
	Open();
	Choose("presetCombo", 1);
	EXPECT_EQ(Saved("SimpleOutput", "Preset"), "faster");
	EXPECT_TRUE(EngineProbe::WasCalled("UpdateOutput"));
	EXPECT_EQ(Child<QLabel>("applyLaterTip")->text(), QTStr("EncoderAppliesNextLive"));
	EXPECT_TRUE(Shown("applyLaterTip"));
}

TEST_F(SystemSettingsTest, OtherSettingsWriteAndTellTheEngine)
{
	// The two flags bring up the rows used here: multiplexingEnabled the mixing buttons,
	// raceAnswerEnabled the nls ones.
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRTC, {{"multiplexingEnabled", "Y"},
						       {"raceAnswerEnabled", "Y"}}));
	Open();
	Child<QRadioButton>("masterMixBtn")->click();
	// The number stored is the number the engine is given: 2 for masterMixBtn, 1 for multiMixBtn.
	EXPECT_EQ(Saved("Output", "MixLayout"), "2");
	EXPECT_TRUE(EngineProbe::WasCalled("SetMixLayoutMode(2)"));
	Child<QRadioButton>("multiMixBtn")->click();
	EXPECT_EQ(Saved("Output", "MixLayout"), "1");

	Child<QRadioButton>("nlsOpenRadio")->click();
	EXPECT_TRUE(EngineProbe::WasCalled("ActiveNlsSpeechFilter(true)"));
	EXPECT_EQ(Saved("General", "NlSSpeech"), "true");

	Child<QPushButton>("recordButton")->click();
	EXPECT_EQ(Saved("BasicWindow", "RecordWhenStreaming"), "true");
}

TEST_F(SystemSettingsTest, DesktopAudioAsksBeforeTurningOn)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeRTC));
	LiveCoreEngine::GetEngine()->EnableDesktopRecord(false);
	// Forgets the call just made, which would otherwise satisfy the check for
	// EnableDesktopRecord(false) at the end.
	EngineProbe::ClearCalls();
	Open();
	QRadioButton *on = Child<QRadioButton>("deskRecOpen");
	QRadioButton *off = Child<QRadioButton>("deskRecClose");
	ASSERT_TRUE(off->isChecked());

	QString asked;
	// Set up before the click, because the box is modal and click() returns only after it is
	// answered. For the same reason the captured reference to asked is still valid when the answer
	// runs.
	WhenShown<BasicMsgBox>([&](BasicMsgBox *box) {
		asked = box->findChild<QLabel *>("label")->text();
		box->reject();
	});
	on->click();
	EXPECT_EQ(asked, QTStr("Basic.MsgBox.DeskRecWarning"));
	// A refusal has to put the choice back to off and leave the engine alone.
	EXPECT_TRUE(off->isChecked());
	EXPECT_FALSE(EngineProbe::WasCalled("EnableDesktopRecord(true)"));

	WhenShown<BasicMsgBox>([](BasicMsgBox *box) { box->accept(); });
	on->click();
	EXPECT_TRUE(on->isChecked());
	EXPECT_TRUE(EngineProbe::WasCalled("EnableDesktopRecord(true)"));
	EXPECT_TRUE(LiveCoreEngine::GetEngine()->IsDesktopRecord());

	// Turning off should not ask. If a box does come, it is rejected as well as reported, since
	// left open it would keep click() from returning.
	QTimer *unexpected = WhenShown<BasicMsgBox>([](BasicMsgBox *box) {
		ADD_FAILURE() << "turning desktop audio off asked";
		box->reject();
	});
	off->click();
	// With no box shown the timer is still polling, and as a child of qApp it would outlive the
	// test and answer a box of a later one.
	delete unexpected;
	EXPECT_TRUE(EngineProbe::WasCalled("EnableDesktopRecord(false)"));
	EXPECT_FALSE(LiveCoreEngine::GetEngine()->IsDesktopRecord());
}

TEST_F(SystemSettingsTest, ChannelLayoutAppliesAtTheNextStart)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	Open();
	Child<QRadioButton>("monoRadio")->click();
	EXPECT_EQ(Saved("Audio", "ChannelSetup"), "Mono");
	obs_audio_info audio = {};
	ASSERT_TRUE(obs_get_audio_info(&audio));
	// The running audio keeps its stereo layout; only the file has changed so far.
	EXPECT_EQ(audio.speakers, SPEAKERS_STEREO);
	CloseDialog();

	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// Starts the engine again on the same profile name, so that it reads the saved layout as a new
	// program start would.
	engine->CloseEngine();
	ASSERT_TRUE(engine->InitEngine(EngineEventObserve::Instance(),
				       TestStartParams("RevaVeruvoviz.ini", "settings-room")));
	ASSERT_TRUE(obs_get_audio_info(&audio));
	EXPECT_EQ(audio.speakers, SPEAKERS_MONO);
	Open();
	EXPECT_TRUE(Child<QRadioButton>("monoRadio")->isChecked());
}

TEST_F(SystemSettingsTest, StartupChoicesGoToInitialConfigOnlyWhenChanged)
{
	const QString initial = roots->configFile("InitialConfig.ini");
	QDir().mkpath(QFileInfo(initial).path());
	{
		// The inner block closes the file, so its bytes are on disk before the dialog reads them.
		QFile file(initial);
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write("HARDWARE_ACCELERATE=Qt::AA_UseOpenGLES\n");
	}
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	const QByteArray profile = ProfileBytes();
	Open();
	QCheckBox *hardware = Child<QCheckBox>("hardwareAccelerateCheckBox");
	EXPECT_TRUE(hardware->isChecked());
	EXPECT_EQ(Child<QComboBox>("hardwareAccelerateComboBox")->currentIndex(), 2);
	EXPECT_EQ(Child<QComboBox>("scaleFactorComboBox")->currentText(), "100%");
	EXPECT_EQ(FileBytes(initial), "HARDWARE_ACCELERATE=Qt::AA_UseOpenGLES\n");

	Child<QListWidget>("listTabWidget")->setCurrentRow(BasicSystemSetting::OtherPage);
	hardware->click();
	// The first click clears the box and stores Software. The second sets it again and stores
	// Default, not the OpenGLES value the file began with.
	EXPECT_EQ(FileBytes(initial), "HARDWARE_ACCELERATE=QSGRendererInterface::Software\n");
	hardware->click();
	EXPECT_EQ(FileBytes(initial), "HARDWARE_ACCELERATE=Default\n");
	Choose("scaleFactorComboBox", 2);
	// The scale factor gets a line of its own and the line before it is kept.
	EXPECT_EQ(FileBytes(initial), "HARDWARE_ACCELERATE=Default\nSCALE_FACTOR=1.5\n");
	// Nor is anything else written.
	EXPECT_EQ(ProfileBytes(), profile);
}

TEST_F(SystemSettingsTest, LanguageIsForTheNextStartAndNeedsItsTexts)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN));
	Open();
	QRadioButton *chinese = Child<QRadioButton>("cnRadio");
	QRadioButton *english = Child<QRadioButton>("enRadio");
	EXPECT_TRUE(english->isChecked());

	// Without its texts installed the choice is refused and said so.
	const QString programFolder = QDir::currentPath();
	QTemporaryDir elsewhere;
	// The locale folder exists here but is empty, and the texts are looked for from the current
	// folder, so zh-CN cannot be found.
	ASSERT_TRUE(QDir().mkpath(elsewhere.filePath("data/korvolive-studio/locale")));
	ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
	chinese->click();
	// Put back straight after the click, before any check can end the test and leave later ones in
	// the wrong folder.
	ASSERT_TRUE(QDir::setCurrent(programFolder));
	EXPECT_TRUE(english->isChecked());
	ASSERT_TRUE(Shown("settingProblem"));
	EXPECT_TRUE(Child<QLabel>("settingProblem")->text().contains("zh-CN"));
	// QSettings reads keys of the ini file's General section without a prefix, so plain "Language"
	// finds the line written at start-up.
	EXPECT_EQ(QSettings(globalIniPath, QSettings::IniFormat).value("Language").toString(),
		  "en-US");

	// With the folder back the same click succeeds, and the earlier message has to go.
	chinese->click();
	EXPECT_FALSE(Shown("settingProblem"));
	EXPECT_EQ(QSettings(globalIniPath, QSettings::IniFormat).value("Language").toString(),
		  "zh-CN");
	// The running interface keeps its language.
	EXPECT_EQ(App()->GetLocale(), "en-US");
	english->click();
	EXPECT_EQ(QSettings(globalIniPath, QSettings::IniFormat).value("Language").toString(),
		  "en-US");
}

} // namespace
