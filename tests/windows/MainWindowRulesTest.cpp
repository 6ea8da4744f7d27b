/*
 * Runs tables of inputs through the window's rule functions and compares what comes back with the
 * expected row. The orientation test also opens an engine profile and writes to its config,
 * because the rule it checks reads the orientation from there. The last two tests stand on a room
 * fixture: a sign-in reply is parsed first, then the output-mode dialog is built from that state
 * and its child widgets are looked up by object name. The dialog is never shown.
 */
#include "EngineStart.h"
#include "LoginData.h"
#include "MainWindowGeometry.h"
#include "MainWindowReactions.h"
#include "OBSApp.h"
#include "OutputSelectDialog.h"
#include "RoomFixture.h"
#include "ScopedXdgRoots.h"
#include "SourceOperations.h"

#include <QPushButton>
#include <QRadioButton>

#include <enginekit/LiveCoreEngine.h>

#include <gtest/gtest.h>

#include <cstring>

// The main window's rules that need no window: its geometry, the canvas in the preview,
// the engine's start strings, the stop messages, the window-capture settings and the
// choices the output-mode dialog offers.

namespace
{

TEST(MainWindowRules, WindowGeometryFollowsTheScreen)
{
	// The frame is centred with halves cut off: (1366 - 960) / 2 = 203, (800 - 747) / 2 = 26. Its
	// height is 720, or 40 less than the screen's where that is smaller: 600 gives 560. The
	// central minimum is 40 lower than the frame and keeps the frame's proportions: 680 * 960 /
	// 720 = 906.67, expected as 907.
	const struct {
		QSize screen;
		QRect frame;
		QSize centralMinimum;
	} cases[] = {
	    {{1366, 768}, {203, 24, 960, 720}, {907, 680}},
	    {{800, 600}, {26, 20, 747, 560}, {694, 520}},
	    {{1920, 1080}, {480, 180, 960, 720}, {907, 680}},
	    {{1024, 720}, {32, 20, 960, 680}, {904, 640}},
	};
	for (const auto &c : cases) {
		const MainWindowGeometry geometry = ComputeMainWindowGeometry(c.screen);
		EXPECT_EQ(geometry.frame, c.frame) << c.screen.width();
		EXPECT_EQ(geometry.centralMinimum, c.centralMinimum) << c.screen.width();
	}
}

TEST(MainWindowRules, FloatingPagesGoOverThePagesOrUnderTheTitleBar)
{
	const QRect window(100, 50, 960, 720);
	// Relative to the window, so both origins are added: 400 x 300 lands at x = 100 + 81 + (578 -
	// 400) / 2 = 270. For 700 x 800 the pages' origin drops out: x = 100 + (960 - 700) / 2 = 230,
	// y = 50 + 44 = 94.
	const QRect pages(81, 45, 578, 674);
	// Fits: centred over the pages.
	EXPECT_EQ(FloatingPagePosition(window, pages, QSize(400, 300), 44),
		  QPoint(100 + 81 + 89, 50 + 45 + 187));
	// Too wide and too high: centred over the window across, under the title bar down.
	EXPECT_EQ(FloatingPagePosition(window, pages, QSize(700, 800), 44), QPoint(230, 94));
}

TEST(MainWindowRules, TheCanvasIsFittedOrZoomedIntoThePreview)
{
	// For the 1280 x 720 canvas the smaller ratio wins and the rest is split evenly: 1000 x 450
	// gives 0.625, a picture 800 wide and 100 left on either side. With zoom on, the scale is
	// taken as given and the shift is added to the centred place: (800 - 1280) / 2 + 10 = -230. An
	// empty preview gets scale 1 at the origin, not a scale of zero.
	const struct {
		QSize preview;
		PreviewZoom zoom;
		int x, y;
		float scale;
	} cases[] = {
	    {{800, 450}, {}, 0, 0, 0.625f},
	    {{1000, 450}, {}, 100, 0, 0.625f},
	    {{640, 480}, {}, 0, 60, 0.5f},
	    {{800, 450}, {true, 1.0f, 10.0f, -20.0f}, -230, -155, 1.0f},
	    {{0, 0}, {}, 0, 0, 1.0f},
	};
	for (const auto &c : cases) {
		const CanvasPlacement placement = PlaceCanvas(c.preview, 1280, 720, c.zoom);
		EXPECT_EQ(placement.offsetX, c.x) << c.preview.width();
		EXPECT_EQ(placement.offsetY, c.y) << c.preview.width();
		EXPECT_FLOAT_EQ(placement.scale, c.scale) << c.preview.width();
	}
}

TEST(MainWindowRules, StartStringsFollowTheLiveSceneAndTheLoginData)
{
	EXPECT_EQ(GetRoomConfigName(0, "12345"), "revaveruvoviz-12345");
	EXPECT_EQ(GetRoomConfigName(2, "12345"), "rudoreruza-12345");
	EXPECT_EQ(GetRoomConfigName(1, "12345"), "");

	LoginData login;
	login.account = "12345";
	// Scene 7 stands for an unknown one: it falls back to the profile of scene 0 but gets no room
	// name, so the two lookups have different defaults.
	const struct {
		int scene;
		bool portrait;
		const char *profile;
		const char *room;
		const char *orientation;
	} cases[] = {
	    {0, false, "RevaVeruvoviz.ini", "revaveruvoviz-12345", "Landscape"},
	    {1, false, "ZovodaRidud.ini", "", "Landscape"},
	    {2, true, "RudorEruza.ini", "rudoreruza-12345", "Portrait"},
	    {7, false, "RevaVeruvoviz.ini", "", "Landscape"},
	};
	for (const auto &c : cases) {
		// The rows share one login, so the flag has to be set in each pass before the parameters
		// are made from it.
		login.portraitEnabled = c.portrait;
		const EngineInitParams params = MakeEngineInitParams(c.scene, login);
		EXPECT_EQ(params.profileName, c.profile);
		EXPECT_EQ(params.roomName, c.room);
		EXPECT_EQ(params.orientation, c.orientation);
		EXPECT_EQ(params.sceneName, "Scene 1");
		EXPECT_EQ(params.microphoneName, Str("AuxAudioDevice1"));
		EXPECT_EQ(params.desktopAudioName, Str("DesktopAudioDevice1"));
	}
}

TEST(MainWindowRules, OnlyExactlyPortraitIsPortrait)
{
	// Declared first, so it outlives the engine's opening and closing of the profile below.
	ScopedXdgRoots roots;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	// With no profile opened yet the answer must be false.
	EXPECT_FALSE(IsPortraitOrientation());
	ASSERT_TRUE(engine->OpenProfile("RevaVeruvoviz.ini"));
	const struct {
		const char *value;
		bool portrait;
	} cases[] = {{"Portrait", true}, {"portrait", false}, {"Landscape", false}, {"", false}};
	for (const auto &c : cases) {
		config_set_string(engine->Config(), "Video", "Orientation", c.value);
		EXPECT_EQ(IsPortraitOrientation(), c.portrait) << c.value;
	}
	engine->CloseEngine();
}

TEST(MainWindowRules, EachStopCodeHasItsMessage)
{
	// 0 is a normal stop and has no message. The last two rows, 5 and -8, are outside the listed
	// codes and share the general recording error.
	const struct {
		int code;
		const char *key;
	} cases[] = {{0, nullptr},
		     {-1, "Basic.MsgBox.BadPath"},
		     {-2, "Basic.MsgBox.ConnectFailed"},
		     {-3, "Basic.MsgBox.InvalidStream"},
		     {-4, "Basic.MsgBox.OutputError"},
		     {-5, "Basic.MsgBox.Disconnected"},
		     {-6, "Basic.MsgBox.Record.Unsupported"},
		     {-7, "Basic.MsgBox.Record.NoSpace"},
		     {5, "Basic.MsgBox.Record.Error"},
		     {-8, "Basic.MsgBox.Record.Error"}};
	for (const auto &c : cases) {
		const char *key = MainWindowReactions::StopCodeText(c.code);
		// The listed keys are compared as text, since EXPECT_EQ on two char pointers would compare
		// addresses.
		if (!c.key)
			EXPECT_EQ(key, nullptr);
		else
			EXPECT_STREQ(key, c.key) << c.code;
	}
}

// The RTC room's reason, given with the connect failure, says what happened instead.
TEST(MainWindowRules, AnRtcRoomsStopReasonChoosesTheMessage)
{
	// The reason counts only together with -2: the same PublishRefused leaves the message of -3 as
	// it is, and a stop with 0 stays silent even with a reason.
	const struct {
		int code;
		StreamStopReason reason;
		const char *key;
	} cases[] = {{-2, StreamStopReason::RemovedFromRoom, "KickUserOff"},
		     {-2, StreamStopReason::PublishRefused, "Basic.MsgBox.PublishRefused"},
		     {-2, StreamStopReason::None, "Basic.MsgBox.ConnectFailed"},
		     {-3, StreamStopReason::PublishRefused, "Basic.MsgBox.InvalidStream"},
		     {0, StreamStopReason::RemovedFromRoom, nullptr}};
	for (const auto &c : cases) {
		const char *key = MainWindowReactions::StopText(c.code, c.reason);
		if (!c.key)
			EXPECT_EQ(key, nullptr);
		else
			EXPECT_STREQ(key, c.key) << c.code << " " << int(c.reason);
	}
}

TEST(MainWindowRules, WindowCaptureSettingsComeFromTheOwnerAndTitle)
{
	// The owner is the text up to the first closing bracket, so a second bracket stays in the
	// title. Outer spaces go and inner runs shrink to one. Without brackets the owner is empty and
	// the whole name is the title.
	const struct {
		const char *name;
		const char *owner;
		const char *title;
	} cases[] = {
	    {"[Notepad] notes.txt - Notepad", "Notepad", "notes.txt - Notepad"},
	    {"[ a  b ]   spaced   title ", "a b", "spaced title"},
	    {"no brackets here", "", "no brackets here"},
	    {"[x] [y] z", "x", "[y] z"},
	};
	for (const auto &c : cases) {
		// Holds the settings for the whole pass, as the strings read below belong to them.
		OBSDataAutoRelease settings =
		    SourceOperations::WindowCaptureSettings(c.name, "0x2a");
		EXPECT_STREQ(obs_data_get_string(settings, "owner_name"), c.owner) << c.name;
		EXPECT_STREQ(obs_data_get_string(settings, "window_name"), c.title) << c.name;
		EXPECT_STREQ(obs_data_get_string(settings, "window"), "0x2a");
	}
}

// A signed-in room client with a sign-in reply of our own making.
class OutputSelectDialogTest : public RoomFixture
{
protected:
	// Returns void because ASSERT_EQ can only be used in a function that does.
	void SignIn(const QJsonObject &changes)
	{
		std::string message;
		ASSERT_EQ(room->ParseLoginData(Text(LoginReply(changes)), message), 0) << message;
	}
	// Asks isHidden() because isVisible() is false for children of a dialog that was never shown.
	// The name must exist in the dialog, as the pointer is not checked.
	static bool Shown(OutputSelectDialog *dialog, const char *name)
	{
		return !dialog->findChild<QWidget *>(name)->isHidden();
	}
};

TEST_F(OutputSelectDialogTest, TheRoomDecidesWhichModesAreOffered)
{
	// The first two rows differ only in the interact limit, and only RTC changes with it.
	// Recording is offered for the "alone" scene alone. Of the two pure RTC rows, the one with
	// limit 0 and urtc loses CDN and gains the RTC tips.
	const struct {
		const char *scene;
		int interactLimit;
		const char *pureRtc;
		const char *rtcType;
		bool cdn, rtc, rtcTips, record;
	} cases[] = {
	    {"alone", 0, "N", "trtc", true, false, false, true},
	    {"alone", 4, "N", "trtc", true, true, false, true},
	    {"topclass", 4, "N", "trtc", true, true, false, false},
	    {"ppt", 0, "Y", "urtc", false, true, true, false},
	    {"ppt", 4, "Y", "trtc", true, true, false, false},
	};
	for (const auto &c : cases) {
		SignIn({{"liveScene", c.scene},
			{"InteractNumLimit", c.interactLimit},
			{"pureRtcEnabled", c.pureRtc},
			{"rtcType", c.rtcType}});
		// Built after the sign-in of its row and deleted at the end of the pass, so no dialog
		// carries an earlier row's choices.
		auto *dialog = new OutputSelectDialog();
		EXPECT_EQ(Shown(dialog, "cdnButton"), c.cdn) << c.scene << c.interactLimit;
		EXPECT_EQ(Shown(dialog, "cdnTips"), c.cdn) << c.scene;
		EXPECT_EQ(Shown(dialog, "rtcRadioBtn"), c.rtc) << c.scene << c.interactLimit;
		EXPECT_EQ(Shown(dialog, "rtcTips"), c.rtcTips) << c.scene;
		EXPECT_EQ(Shown(dialog, "recButton"), c.record) << c.scene;
		EXPECT_EQ(dialog->width(), 720);
		// Named in the desktop's window lists as its strip names it.
		EXPECT_EQ(dialog->windowTitle(), QTStr("OutputModeSelect"));
		delete dialog;
	}
}

TEST_F(OutputSelectDialogTest, PicturesAndRadioButtonsFollowEachOther)
{
	SignIn({{"liveScene", "alone"}});
	// Set before the dialog is built, which must open with the engine's current mode checked.
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRecord);
	auto *dialog = new OutputSelectDialog();
	EXPECT_TRUE(dialog->findChild<QPushButton *>("recButton")->isChecked());
	EXPECT_TRUE(dialog->findChild<QRadioButton *>("recRadioBtn")->isChecked());
	dialog->findChild<QPushButton *>("cdnButton")->click();
	// The object name is spelled "Ratio" here, unlike the other two radio buttons, and findChild
	// needs it exactly so.
	EXPECT_TRUE(dialog->findChild<QRadioButton *>("cdnRatioBtn")->isChecked());
	EXPECT_EQ(dialog->ChosenMode(), OutputModeCDN);
	dialog->findChild<QRadioButton *>("rtcRadioBtn")->click();
	EXPECT_TRUE(dialog->findChild<QPushButton *>("rtcButton")->isChecked());
	EXPECT_EQ(dialog->ChosenMode(), OutputModeRTC);
	delete dialog;
	// The mode was changed on the engine, not on the dialog, so deleting the dialog does not undo
	// it.
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
}

} // namespace
