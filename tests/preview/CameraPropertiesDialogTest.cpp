/*
 * Checks the camera properties dialog by changing its widgets and reading the camera's settings
 * back from the source. Open builds the dialog with a device list the fixture owns; the dialog
 * fills its lists and corrects stored values while it is built, so some checks follow Open
 * directly. The fixture's lists source replaces the Test Camera where a test needs odd property
 * lists or a source that takes no video filter. Adding the chroma key is reported later and needs
 * Drain, while its removal shows at once.
 */
#include "CameraTestFixture.h"
#include "CameraPropertiesDialog.h"
#include "ChromakeyProperties.h"
#include "OBSApp.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "enginekit/LiveCoreEngine.h"

namespace
{

class CameraPropertiesDialogTest : public CameraTestFixture
{
protected:
	// The dialog as a camera bar makes it, with the bar's device list.
	std::unique_ptr<CameraPropertiesDialog> Open(obs_sceneitem_t *item)
	{
		devices = std::make_unique<QComboBox>();
		return std::make_unique<CameraPropertiesDialog>(nullptr, devices.get(), item);
	}

	static QComboBox *List(QWidget *dialog, const char *name)
	{
		return dialog->findChild<QComboBox *>(name);
	}

	static OBSDataAutoRelease Settings(obs_sceneitem_t *item)
	{
		// The holder drops its reference at the end of the calling statement, so a string read
		// through it is compared or copied there.
		return obs_source_get_settings(obs_sceneitem_get_source(item));
	}

	// The dialog gets only a bare pointer to this list, so it lives in the fixture rather than in
	// Open. The next Open destroys it and puts a new one in its place.
	std::unique_ptr<QComboBox> devices;
};

TEST_F(CameraPropertiesDialogTest, ListsComeFromTheCameraAndFollowTheResolutionType)
{
	obs_sceneitem_t *item = AddTestCamera();
	auto dialog = Open(item);
	EXPECT_GE(devices->findText("Test Camera"), 0);
	EXPECT_EQ(devices->currentText(), "Test Camera");
	QComboBox *type = List(dialog.get(), "resTypeList");
	ASSERT_EQ(type->count(), 2);
	EXPECT_EQ(type->currentIndex(), 0);
	for (const char *name : {"resolutionList", "fpsList", "formatList"}) {
		EXPECT_GT(List(dialog.get(), name)->count(), 0) << name;
		EXPECT_FALSE(List(dialog.get(), name)->isEnabled()) << name;
	}

	type->setCurrentIndex(1);
	for (const char *name : {"resolutionList", "fpsList", "formatList"})
		EXPECT_TRUE(List(dialog.get(), name)->isEnabled()) << name;
	EXPECT_EQ(obs_data_get_int(Settings(item), "res_type"), 1);

	// A resolution chosen in the list is what the camera gets, and its rates follow.
	QComboBox *resolution = List(dialog.get(), "resolutionList");
	const int fullHd = resolution->findText("1920x1080");
	ASSERT_GE(fullHd, 0);
	resolution->setCurrentIndex(fullHd);
	EXPECT_STREQ(obs_data_get_string(Settings(item), "resolution"), "1920x1080");
	EXPECT_EQ(resolution->currentText(), "1920x1080");

	type->setCurrentIndex(0);
	for (const char *name : {"resolutionList", "fpsList", "formatList"})
		EXPECT_FALSE(List(dialog.get(), name)->isEnabled()) << name;
}

TEST_F(CameraPropertiesDialogTest, AStoredResolutionTheDeviceDoesNotOfferIsReplacedByTheFirst)
{
	OBSDataAutoRelease stored = obs_data_create();
	obs_data_set_int(stored, "res_type", 1);
	obs_data_set_string(stored, "resolution", "999x999");
	obs_sceneitem_t *item = AddTestCamera("Test Camera", stored);
	auto dialog = Open(item);
	QComboBox *resolution = List(dialog.get(), "resolutionList");
	ASSERT_GT(resolution->count(), 0);
	EXPECT_EQ(resolution->currentIndex(), 0);
	EXPECT_EQ(QString(obs_data_get_string(Settings(item), "resolution")),
		  resolution->itemData(0).toByteArray());
	// The lists that depend on it were filled for the new resolution.
	EXPECT_EQ(obs_data_get_int(Settings(item), "frame_interval"),
		  List(dialog.get(), "fpsList")->currentData().toLongLong());
}

TEST_F(CameraPropertiesDialogTest,
       ValuesAreWrittenAtFullWidthAndAListThatNeverHoldsItsValueFallsBackOnce)
{
	OBSDataAutoRelease stored = obs_data_create();
	obs_data_set_string(stored, "video_device_id", "lists-0");
	// 7 is not among the intervals the source lists, so opening must replace it, here with 1.
	obs_data_set_int(stored, "frame_interval", 7);
	obs_sceneitem_t *item = AddSource(CameraListsSource::id, "Lists", stored);
	auto dialog = Open(item);

	// The stored interval was not offered: the first entry replaced it.
	EXPECT_EQ(obs_data_get_int(Settings(item), "frame_interval"), 1);
	QComboBox *fps = List(dialog.get(), "fpsList");
	fps->setCurrentIndex(fps->findText("Wide"));
	// Compared as long long; a value cut down on its way through the dialog would neither match
	// here nor be found in the list again.
	EXPECT_EQ(obs_data_get_int(Settings(item), "frame_interval"),
		  CameraListsSource::wideInterval);
	EXPECT_EQ(fps->currentText(), "Wide");

	// The format list changes its values whenever its callback runs, so the value written
	// is never offered again: the list shows its first entry and the opening ends.
	QComboBox *format = List(dialog.get(), "formatList");
	ASSERT_EQ(format->count(), 2);
	EXPECT_EQ(format->currentIndex(), 0);
	// A bound instead of an exact number, since the values move on with each callback run and the
	// number of runs is up to the dialog.
	EXPECT_GT(obs_data_get_double(Settings(item), "video_format"), 1.0);
}

TEST_F(CameraPropertiesDialogTest, DeviceListsWithoutANamedEntryShowDeviceEmpty)
{
	for (auto list : {std::vector<std::pair<std::string, std::string>>{},
			  std::vector<std::pair<std::string, std::string>>{{"", "lists-0"}}}) {
		// Set before the source is made, because opening reads the list from it.
		CameraListsSource::SetDevices(list);
		OBSDataAutoRelease stored = obs_data_create();
		obs_sceneitem_t *item =
		    AddSource(CameraListsSource::id, list.empty() ? "Empty" : "Nameless", stored);
		auto dialog = Open(item);
		ASSERT_EQ(devices->count(), 1);
		EXPECT_EQ(devices->itemText(0), QTStr("DeviceEmpty"));
		EXPECT_FALSE(devices->itemData(0).isValid());
		// Choosing the placeholder changes nothing.
		emit devices->activated(0);
		// The signal is sent by hand above because it stands for a user's pick; setCurrentIndex
		// does not emit activated.
		EXPECT_STREQ(obs_data_get_string(Settings(item), "video_device_id"), "");
	}
}

TEST_F(CameraPropertiesDialogTest, TheDeinterlaceSwitchStandsForYadifOnly)
{
	obs_sceneitem_t *item = AddTestCamera();
	obs_source_t *source = obs_sceneitem_get_source(item);
	struct Case {
		obs_deinterlace_mode mode;
		bool on;
	} cases[] = {{OBS_DEINTERLACE_MODE_DISABLE, false},
		     {OBS_DEINTERLACE_MODE_BLEND, false},
		     {OBS_DEINTERLACE_MODE_YADIF, true}};
	for (const Case &c : cases) {
		obs_source_set_deinterlace_mode(source, c.mode);
		// Opened anew for each case because the switch takes its state from the source's mode on
		// opening.
		auto dialog = Open(item);
		auto *button = dialog->findChild<QPushButton *>("deinterFilter");
		EXPECT_EQ(button->isChecked(), c.on) << c.mode;
		button->click();
		// A click turns DISABLE and BLEND into YADIF, and YADIF into DISABLE.
		EXPECT_EQ(obs_source_get_deinterlace_mode(source),
			  c.on ? OBS_DEINTERLACE_MODE_DISABLE : OBS_DEINTERLACE_MODE_YADIF);
	}
}

TEST_F(CameraPropertiesDialogTest, AWheelTurnOverAListChangesNothing)
{
	OBSDataAutoRelease stored = obs_data_create();
	// Type 1 enables the list; a disabled one would ignore the wheel anyway and prove nothing.
	obs_data_set_int(stored, "res_type", 1);
	obs_sceneitem_t *item = AddTestCamera("Test Camera", stored);
	auto dialog = Open(item);
	dialog->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
	QComboBox *resolution = List(dialog.get(), "resolutionList");
	const QString before = obs_data_get_string(Settings(item), "resolution");
	const QPoint centre = resolution->rect().center();
	// An angle of -120 is one notch down, which would move a plain combo box from entry 0 to entry
	// 1.
	QWheelEvent wheel(centre, resolution->mapToGlobal(centre), QPoint(), QPoint(0, -120),
			  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
	QCoreApplication::sendEvent(resolution, &wheel);
	EXPECT_EQ(resolution->currentIndex(), 0);
	EXPECT_EQ(QString(obs_data_get_string(Settings(item), "resolution")), before);
}

TEST_F(CameraPropertiesDialogTest, TheChromaSwitchComesBackWhenTheFilterCannotBeAdded)
{
	// Video filters do not fit this audio-only stand-in: the engine adds none.
	obs_sceneitem_t *item = AddSource(CameraListsSource::id, "Lists", nullptr);
	auto dialog = Open(item);
	auto *chroma = dialog->findChild<QPushButton *>("chromaKeyFilter");
	chroma->click();
	EXPECT_TRUE(chroma->isEnabled());
	EXPECT_FALSE(chroma->isChecked());
	// The dialog is never shown here, so isVisible() would be false in either case; isVisibleTo
	// asks whether the panel would show along with the dialog.
	EXPECT_FALSE(dialog->ChromaPanel()->isVisibleTo(dialog.get()));
	EXPECT_TRUE(FilterIds(obs_sceneitem_get_source(item)).empty());
}

TEST_F(CameraPropertiesDialogTest, TheChromaSwitchStaysDisabledUntilTheFilterIsAddedOrRemoved)
{
	ASSERT_TRUE(HasFilterType("chroma_key_filter"));
	obs_sceneitem_t *item = AddTestCamera();
	obs_source_t *source = obs_sceneitem_get_source(item);
	auto dialog = Open(item);
	ChromakeyProperties *panel = dialog->ChromaPanel();
	auto *chroma = dialog->findChild<QPushButton *>("chromaKeyFilter");
	EXPECT_FALSE(panel->isVisibleTo(dialog.get()));

	chroma->click();
	// Shown at once; the switch waits for the source's word that the filter is there.
	EXPECT_TRUE(panel->isVisibleTo(dialog.get()));
	EXPECT_FALSE(chroma->isEnabled());
	// The source already carries the filter here; only the report to the dialog is still queued,
	// which keeps the switch locked until Drain.
	EXPECT_EQ(FilterIds(source), std::vector<std::string>{"chroma_key_filter"});
	Drain();
	EXPECT_TRUE(chroma->isEnabled());
	EXPECT_TRUE(chroma->isChecked());
	ASSERT_TRUE(panel->Filter());
	EXPECT_EQ(obs_filter_get_parent(panel->Filter()), source);

	chroma->click();
	EXPECT_TRUE(chroma->isEnabled()) << "the removal is reported on this thread";
	EXPECT_FALSE(chroma->isChecked());
	EXPECT_FALSE(panel->isVisibleTo(dialog.get()));
	EXPECT_TRUE(FilterIds(source).empty());

	// A camera that carries the filter opens with the switch on and the panel bound.
	OBSSourceAutoRelease filter =
	    engine->AddSourceFilter(source, "chroma_key_filter", nullptr, false);
	auto reopened = Open(item);
	EXPECT_TRUE(reopened->findChild<QPushButton *>("chromaKeyFilter")->isChecked());
	// Both must be the same object: the panel binds the camera's own filter rather than adding a
	// second one.
	EXPECT_EQ(reopened->ChromaPanel()->Filter(), filter.Get());
}

} // namespace
