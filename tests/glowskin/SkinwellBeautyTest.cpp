// The beauty handle's calls into the engine, without rendering: the values sent, the order
// of the calls, the failures and their log lines, and the release per handle.
#include "LogCapture.h"
#include "ScopedXdgRoots.h"
#include "WorkingFolder.h"

#include "CNamaSDK.h"
#include "NamaProbe.h"
#include "glowskin.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The read-failure line checked in BundleFailuresReleaseTheEngineData ends with exactly this text,
// so the constant has to match the relative path the library logs.
const char bundleRelative[] = "../../data/glowskin/graphics/face_beautification_v2.bundle";

// Every test starts with no recorded calls and no beauty handle. The engine's set-up state lives
// outside the fixture object, so each test has to release the handles it makes before it ends.
class SkinwellBeautyTest : public testing::Test
{
protected:
	// Without this, CallNames() and LastCall() could report calls recorded before the test began.
	void SetUp() override { NamaProbeClear(); }
	void TearDown() override
	{
		// Clearing drops the recorded calls but not the set-up state, so the check after it still
		// sees a handle that was never released. Such a handle would spoil the next test: its
		// first Init would not be the one that sets the engine up, and its last Uninit would not
		// release it.
		NamaProbeClear();
		ASSERT_FALSE(NamaProbeIsSetUp()) << "a test left a beauty handle behind";
	}

	static std::vector<std::string> CallNames()
	{
		std::vector<std::string> names;
		for (const NamaCall &call : NamaProbeCalls())
			names.push_back(call.name);
		return names;
	}

	// An empty record stands in when nothing was called, so a comparison of the name fails
	// normally; back() on an empty vector would be undefined behaviour.
	static NamaCall LastCall()
	{
		const std::vector<NamaCall> calls = NamaProbeCalls();
		return calls.empty() ? NamaCall() : calls.back();
	}

	// Members are built before SetUp() and destroyed after TearDown(), so the folders behind
	// dataRoot() and the log capture cover the whole test.
	ScopedXdgRoots roots;
	LogCapture log;
};

TEST_F(SkinwellBeautyTest, InitSetsUpLoadsTheBundleAndSetsTheItemDefaults)
{
	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	const std::vector<NamaCall> calls = NamaProbeCalls();
	// The sequence is set-up, log file, log level, bundle, then three item parameters. The
	// assertion also guards the fixed indexes 0 to 6 used below.
	ASSERT_EQ(7u, calls.size());

	EXPECT_EQ("fuSetup", calls[0].name);
	EXPECT_EQ("fuOpenFileLog", calls[1].name);
	const QFileInfo logFile(QString::fromStdString(calls[1].args[0]));
	EXPECT_EQ(QDir(roots.dataRoot() + "/korvolive-studio/logs").absolutePath(),
		  logFile.absolutePath());
	// The name carries the time of the start down to the second, so only its shape can be
	// compared.
	EXPECT_TRUE(logFile.fileName().contains(
	    QRegularExpression("^fu_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.log$")))
	    << logFile.fileName().toStdString();
	EXPECT_TRUE(logFile.exists());
	// The path is compared with itself here, having been checked above. What this adds is the
	// number of arguments and the two values after the path.
	EXPECT_EQ((std::vector<std::string>{calls[1].args[0], "2088960", "2"}), calls[1].args);
	EXPECT_EQ("fuSetLogLevel", calls[2].name);
	EXPECT_EQ(std::vector<std::string>{"2"}, calls[2].args);

	EXPECT_EQ("fuCreateItemFromPackage", calls[3].name);
	// The expected size comes from the bundle in the source tree. If KORVO_SOURCE_DIR is unset or
	// wrong, QFileInfo gives 0, and the assertion below stops the test before it compares against
	// a missing file.
	const qint64 bundleSize = QFileInfo(qEnvironmentVariable("KORVO_SOURCE_DIR") +
					    "/data/glowskin/graphics/face_beautification_v2.bundle")
				      .size();
	ASSERT_GT(bundleSize, 0);
	EXPECT_EQ(std::to_string(bundleSize), calls[3].args[1]);

	// The handle is read as a pointer to the engine's item number, here and in other tests, so an
	// int with that number has to stay at the start of whatever the handle points to.
	const std::string item = std::to_string(*static_cast<int *>(handle));
	EXPECT_EQ((std::vector<std::string>{item, "skin_detect", "1"}), calls[4].args);
	EXPECT_EQ((std::vector<std::string>{item, "heavy_blur", "0"}), calls[5].args);
	EXPECT_EQ((std::vector<std::string>{item, "blur_type", "2"}), calls[6].args);

	SkinwellBeautyUninit(handle);
}

TEST_F(SkinwellBeautyTest, SetparamSendsTheScaledLevel)
{
	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	struct Case {
		int type, value;
		const char *name;
		double sent;
	};
	// The expected scales are value / 100 times 6 for type 1, times 2 for types 2 and 3, and times
	// 1 for types 4 and 5: 50 of type 1 gives 3.0. The division is done in float and then widened,
	// so 33 gives 0.33000001311302185; a division in double would fail the comparison.
	const Case cases[] = {
	    {1, 50, "blur_level", 3.0},
	    {1, 100, "blur_level", 6.0},
	    {2, 50, "color_level", 1.0},
	    {3, 100, "red_level", 2.0},
	    {3, 0, "red_level", 0.0},
	    {4, 33, "sharpen", 0.33000001311302185},
	    {5, 70, "filter_level", double(70 / 100.0f)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.value));
		EXPECT_EQ(0, SkinwellBeautySetparam(handle, c.type, c.value));
		const NamaCall call = LastCall();
		EXPECT_EQ("fuItemSetParamd", call.name);
		ASSERT_EQ(3u, call.args.size());
		EXPECT_EQ(c.name, call.args[1]);
		// This is an exact comparison, so the probe's text for the value must hold enough digits
		// to give the same double back.
		EXPECT_EQ(c.sent, std::stod(call.args[2]));
	}
	SkinwellBeautyUninit(handle);
}

TEST_F(SkinwellBeautyTest, SetparamRefusals)
{
	// No handle exists yet, so this also shows that a null handle is turned away before any engine
	// call.
	EXPECT_EQ(-1, SkinwellBeautySetparam(nullptr, 1, 50));
	EXPECT_TRUE(NamaProbeCalls().empty());

	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	// Accepted types run from 1 to 5; 0 and 6 are the neighbours on either side. A refusal gives
	// one log line and never reaches the engine.
	for (int type : {0, 6, -1}) {
		log.Clear();
		NamaProbeClear();
		EXPECT_EQ(-1, SkinwellBeautySetparam(handle, type, 50));
		EXPECT_TRUE(NamaProbeCalls().empty());
		EXPECT_EQ(1, int(log.Lines().size()));
		EXPECT_EQ(100, log.LevelOf("[Glowskin]: fuItemSetParamd error!"));
	}

	log.Clear();
	// With a valid type the call does reach the engine, and its failure gives the same result and
	// the same line as an unknown type.
	NamaProbeFailCall("fuItemSetParamd", true);
	EXPECT_EQ(-1, SkinwellBeautySetparam(handle, 2, 10));
	EXPECT_EQ(100, log.LevelOf("[Glowskin]: fuItemSetParamd error!"));
	NamaProbeFailCall("fuItemSetParamd", false);
	SkinwellBeautyUninit(handle);
}

TEST_F(SkinwellBeautyTest, SetfilterNamesThePreset)
{
	EXPECT_EQ(-1, SkinwellBeautySetfilter(nullptr, "fresh"));
	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	EXPECT_EQ(-1, SkinwellBeautySetfilter(handle, nullptr));

	EXPECT_EQ(0, SkinwellBeautySetfilter(handle, "fresh"));
	const NamaCall call = LastCall();
	EXPECT_EQ("fuItemSetParams", call.name);
	EXPECT_EQ((std::vector<std::string>{std::to_string(*static_cast<int *>(handle)),
					    "filter_name", "fresh"}),
		  call.args);

	// A name the engine turns down comes back as -1, with that name in the log line.
	EXPECT_EQ(-1, SkinwellBeautySetfilter(handle, "sepia"));
	EXPECT_EQ(100, log.LevelOf("[Glowskin]: fuItemSetParams error! name:sepia"));
	SkinwellBeautyUninit(handle);
}

TEST_F(SkinwellBeautyTest, ChangeTellsTheEngineOnlyWithAHandle)
{
	SkinwellBeautyChange(nullptr);
	EXPECT_TRUE(NamaProbeCalls().empty());
	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	SkinwellBeautyChange(handle);
	EXPECT_EQ("fuOnCameraChange", LastCall().name);
	SkinwellBeautyUninit(handle);
}

TEST_F(SkinwellBeautyTest, LastHandleReleasesTheEngineData)
{
	SkinwellBeautyUninit(nullptr);
	EXPECT_TRUE(NamaProbeCalls().empty());

	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	// Drops the calls made by Init, so that CallNames() below holds the release alone.
	NamaProbeClear();
	SkinwellBeautyUninit(handle);
	// The last handle's item goes through fuDestroyAllItems, not fuDestroyItem. The library data
	// is destroyed last, after the items in it.
	EXPECT_EQ((std::vector<std::string>{"fuOnDeviceLostSafe", "fuDestroyAllItems",
					    "fuDestroyLibData"}),
		  CallNames());
	EXPECT_FALSE(NamaProbeIsSetUp());
}

// Two cameras with beauty: taking it off one leaves the other's item and the engine.
TEST_F(SkinwellBeautyTest, ReleasingOneHandleKeepsTheOther)
{
	void *first = SkinwellBeautyInit();
	void *second = SkinwellBeautyInit();
	ASSERT_NE(nullptr, first);
	ASSERT_NE(nullptr, second);
	// The item number is copied now because the handle may not be read after its Uninit.
	const std::string firstItem = std::to_string(*static_cast<int *>(first));
	NamaProbeClear();

	SkinwellBeautyUninit(first);
	// While another handle lives, the release is a single fuDestroyItem for this handle's item;
	// the device and library calls wait for the last one.
	ASSERT_EQ(1u, NamaProbeCalls().size());
	EXPECT_EQ("fuDestroyItem", LastCall().name);
	EXPECT_EQ(std::vector<std::string>{firstItem}, LastCall().args);
	EXPECT_TRUE(NamaProbeIsSetUp());
	EXPECT_EQ(1, NamaProbeItemCount());
	EXPECT_EQ(0, SkinwellBeautySetparam(second, 1, 40));
	EXPECT_EQ(0, SkinwellBeautySetfilter(second, "cool"));

	SkinwellBeautyUninit(second);
	EXPECT_FALSE(NamaProbeIsSetUp());
}

// The single recorded call shows that Init stops at once: nothing was set up, so there is neither
// a bundle to load nor library data to destroy.
TEST_F(SkinwellBeautyTest, SetupFailureReturnsNullWithOneLine)
{
	NamaProbeFailCall("fuSetup", true);
	EXPECT_EQ(nullptr, SkinwellBeautyInit());
	EXPECT_EQ(std::vector<std::string>{"fuSetup"}, CallNames());
	ASSERT_EQ(1u, log.Lines().size());
	EXPECT_EQ(100, log.LevelOf("[Glowskin]: fuSetup error!"));
	NamaProbeFailCall("fuSetup", false);
}

TEST_F(SkinwellBeautyTest, BundleFailuresReleaseTheEngineData)
{
	struct Case {
		const char *what;
		QByteArray bytes;
		std::string line;
	};
	// Both cases fail after fuSetup has succeeded, but at different steps: the empty file when it
	// is read, the other when the engine is asked to make an item from it. Either way Init has to
	// undo the set-up itself, as the caller gets no handle to release.
	const Case cases[] = {
	    {"empty bundle", QByteArray(),
	     std::string("[Glowskin]: read file error! ") + bundleRelative},
	    {"not a bundle", QByteArray("PK\x03\x04 zipped something"),
	     "[Glowskin]: fuCreateItemFromPackage error!"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Declared inside the loop, so each case gets a working folder of its own, with only its
		// own bundle.
		WorkingFolder folder;
		folder.PutBundle(c.bytes);
		log.Clear();
		NamaProbeClear();
		EXPECT_EQ(nullptr, SkinwellBeautyInit());
		EXPECT_EQ(100, log.LevelOf(c.line));
		EXPECT_EQ("fuDestroyLibData", LastCall().name);
		EXPECT_FALSE(NamaProbeIsSetUp());
	}
}

// A start from any folder still finds the bundle in the library's data folder.
TEST_F(SkinwellBeautyTest, BundleIsFoundBesideTheLibrary)
{
	// No bundle is put in this folder, so the relative path finds nothing here and the library has
	// to fall back to its own data folder.
	WorkingFolder elsewhere;
	void *handle = SkinwellBeautyInit();
	ASSERT_NE(nullptr, handle);
	SkinwellBeautyUninit(handle);
}

// A camera whose beauty fails to start must not take the engine from a working one.
TEST_F(SkinwellBeautyTest, FailedStartKeepsAnotherHandlesEngine)
{
	void *working = SkinwellBeautyInit();
	ASSERT_NE(nullptr, working);
	{
		// The inner block ends the folder's life before the working handle is used again.
		WorkingFolder folder;
		folder.PutBundle("nonsense");
		EXPECT_EQ(nullptr, SkinwellBeautyInit());
	}
	EXPECT_TRUE(NamaProbeIsSetUp());
	EXPECT_EQ(0, SkinwellBeautySetparam(working, 2, 30));
	SkinwellBeautyUninit(working);
}

TEST_F(SkinwellBeautyTest, VersionIsLoggedAndReturned)
{
	const char *version = SkinwellGetVersion();
	ASSERT_NE(nullptr, version);
	EXPECT_STREQ(fuGetVersion(), version);
	// The version is logged at level 300, while the failures in the other tests are logged at 100.
	EXPECT_EQ(300, log.LevelOf(std::string("[Glowskin]: sdk version:") + version));
}

} // namespace
