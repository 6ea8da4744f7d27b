// The device dialog over the started engine and a PulseAudio server of the test's own: its
// pages by live scene and output mode, the camera page's switch between the Test Camera and
// the placeholder picture, the microphone's filters, the playback volume and mute, and the
// test sound heard on the sink's monitor; screenshots of the camera page with the Test
// Camera and of the microphone page with its meter moving (<build>/screenshots/devices-*).

#include "CameraDevicesWidget.h"
#include "CameraImageWidget.h"
#include "DeviceSceneHost.h"
#include "DevicesSettingsDialog.h"
#include "EventLoopWait.h"
#include "OBSApp.h"
#include "OutputAudioTestControl.h"
#include "PlaybackDevsTestControl.h"
#include "PrivateServers.h"
#include "ScreenshotFolder.h"
#include "SettingsFixture.h"
#include "SourcePanelHost.h"
#include "TestSoundPlayer.h"
#include "VolumeMeterControl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <enginekit/LiveCoreEngine.h>

#include <pulse/simple.h>

#include <AgoraProbe.h>

#include <util/config-file.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{

// The loudest sample the sink's monitor carries within the time.
float MonitorPeak(int milliseconds)
{
	pa_sample_spec spec = {PA_SAMPLE_FLOAT32LE, 48000, 1};
	int error = 0;
	pa_simple *stream = pa_simple_new(nullptr, "monitor", PA_STREAM_RECORD,
					  "korvo_sink.monitor", "level", &spec, nullptr, nullptr,
					  &error);
	if (!stream)
		return -1;
	float peak = 0;
	float samples[480];
	for (int read = 0; read < 48 * milliseconds; read += 480) {
		if (pa_simple_read(stream, samples, sizeof(samples), &error) < 0)
			break;
		for (float sample : samples)
			peak = std::max(peak, std::fabs(sample));
	}
	pa_simple_free(stream);
	return peak;
}

class DevicesDialogTest : public SettingsFixture
{
public:
	static void SetUpTestSuite() { pulse = std::make_unique<PrivatePulseServer>(); }
	static void TearDownTestSuite() { pulse.reset(); }

protected:
	void SetUp() override
	{
		SettingsFixture::SetUp();
		ASSERT_TRUE(pulse->Started()) << pulse->Error();
	}
	void TearDown() override
	{
		if (devices)
			devices->close();
		ProcessEventsUntil(
		    [this] {
			    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			    return devices.isNull();
		    },
		    5000);
		scene = nullptr;
		SettingsFixture::TearDown();
	}

	// Signs in to the live scene, starts the engine in the output mode and makes a scene
	// with the camera's placeholder picture current, as the cloud class has it.
	void StartScene(int outputMode, const char *liveScene)
	{
		ASSERT_NO_FATAL_FAILURE(Start(outputMode, {{"liveScene", liveScene}}));
		LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
		scene = engine->AddScene("devices-scene");
		engine->SetCurrentScene(obs_scene_get_source(scene), true);
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "file",
				    (QCoreApplication::applicationDirPath() + "/default_background.jpg")
					.toUtf8()
					.constData());
		obs_source_release(
		    engine->AddSource(scene, "image_source", "camera_image", settings, true));
	}

	DevicesSettingsDialog *OpenDevices()
	{
		devices = new DevicesSettingsDialog(&host);
		EXPECT_TRUE(ScreenshotFolder::ShowPainted(devices));
		return devices;
	}

	template <typename T> T *Find(const char *name) const
	{
		T *child = devices ? devices->findChild<T *>(name) : nullptr;
		EXPECT_TRUE(child) << name;
		return child;
	}

	QStringList PageNames() const
	{
		QStringList names;
		auto *stack = devices->findChild<QStackedWidget *>("stackedWidget");
		for (int i = 0; stack && i < stack->count(); ++i)
			names << stack->widget(i)->metaObject()->className();
		return names;
	}

	bool HasCameraItem() const
	{
		return obs_scene_find_source(scene, "camera_device") != nullptr;
	}

	static std::unique_ptr<PrivatePulseServer> pulse;
	DeviceSceneHost host;
	OBSScene scene;
	QPointer<DevicesSettingsDialog> devices;
	ScreenshotFolder folder;
};

std::unique_ptr<PrivatePulseServer> DevicesDialogTest::pulse;

TEST_F(DevicesDialogTest, PagesFollowTheLiveSceneAndTheOutputMode)
{
	struct Case {
		int outputMode;
		const char *liveScene;
		QStringList pages;
	} cases[] = {
	    {OutputModeRTC, "ppt",
	     {"CameraTestControl", "InputAudioTestControl", "PlaybackDevsTestControl"}},
	    {OutputModeCDN, "topclass", {"InputAudioTestControl", "OutputAudioTestControl"}},
	    {OutputModeRecord, "alone", {"InputAudioTestControl", "OutputAudioTestControl"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.liveScene);
		ASSERT_NO_FATAL_FAILURE(StartScene(c.outputMode, c.liveScene));
		OpenDevices();
		EXPECT_EQ(PageNames(), c.pages);
		EXPECT_EQ(Find<QListWidget>("devicesList")->currentRow(), 0);
		TearDown();
		SetUp();
	}
}

TEST_F(DevicesDialogTest, CameraSwitchChangesTheItemAndWaitsTwoSeconds)
{
	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeCDN, "ppt"));
	OpenDevices();
	auto *cameraButton = Find<QRadioButton>("cameraButton");
	auto *imageButton = Find<QRadioButton>("imageButton");
	ASSERT_TRUE(cameraButton && imageButton);
	EXPECT_TRUE(imageButton->isChecked());
	EXPECT_TRUE(devices->findChild<CameraImageWidget *>());

	cameraButton->click();
	EXPECT_FALSE(cameraButton->isEnabled());
	EXPECT_FALSE(imageButton->isEnabled());
	EXPECT_TRUE(HasCameraItem());
	ASSERT_TRUE(WaitFor([this] { return devices->findChild<CameraDevicesWidget *>(); }));
	EXPECT_FALSE(devices->findChild<CameraImageWidget *>(QString(), Qt::FindDirectChildrenOnly));

	// Another source added while the page shows leaves the camera in place.
	obs_source_release(LiveCoreEngine::GetEngine()->AddSource(scene, "text_ft2_source",
								    "caption", nullptr, true));
	Drain();
	EXPECT_TRUE(devices->findChild<CameraDevicesWidget *>());

	ASSERT_TRUE(WaitFor([&] { return imageButton->isEnabled(); }, 4000));
	imageButton->click();
	EXPECT_FALSE(HasCameraItem());
	EXPECT_FALSE(cameraButton->isEnabled());
	ASSERT_TRUE(WaitFor([this] {
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		return !devices->findChild<CameraDevicesWidget *>();
	}));
	EXPECT_TRUE(devices->findChild<CameraImageWidget *>());
	OBSSource image = obs_sceneitem_get_source(obs_scene_find_source(scene, "camera_image"));
	OBSDataAutoRelease settings = obs_source_get_settings(image);
	EXPECT_TRUE(QString(obs_data_get_string(settings, "file")).endsWith("/default_background.jpg"));
}

TEST_F(DevicesDialogTest, NoiseAndGainSlidersWriteTheFilters)
{
	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeCDN, "alone"));
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	ASSERT_TRUE(microphone);
	OBSSourceAutoRelease noise =
	    engine->AddSourceFilter(microphone, "noise_suppress_filter", nullptr, false);
	OBSSourceAutoRelease gain = engine->AddSourceFilter(microphone, "gain_filter", nullptr, false);
	ASSERT_TRUE(noise && gain);
	OpenDevices();
	auto *noiseSlider = Find<QSlider>("noiseSlider");
	auto *gainSlider = Find<QSlider>("gainSlider");
	ASSERT_TRUE(noiseSlider && gainSlider);
	EXPECT_TRUE(noiseSlider->isVisibleTo(devices));
	EXPECT_LT(noiseSlider->minimum(), noiseSlider->maximum());

	noiseSlider->setValue(noiseSlider->minimum() + 5);
	gainSlider->setValue(7);
	OBSDataAutoRelease noiseSettings = obs_source_get_settings(noise);
	OBSDataAutoRelease gainSettings = obs_source_get_settings(gain);
	EXPECT_EQ(obs_data_get_int(noiseSettings, "suppress_level"), noiseSlider->minimum() + 5);
	EXPECT_EQ(obs_data_get_double(gainSettings, "db"), 7.0);
}

TEST_F(DevicesDialogTest, WithoutAnRtcOutputThePlaybackPageSaysThereIsNoDevice)
{
	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeRTC, "ppt"));
	OpenDevices();
	auto *page = devices->findChild<PlaybackDevsTestControl *>();
	ASSERT_TRUE(page);
	auto *combo = page->findChild<QComboBox *>("deskCombo");
	ASSERT_EQ(combo->count(), 1);
	EXPECT_EQ(combo->itemText(0), QTStr("DeviceEmpty"));
}

// The playback page over the RTC output of the channel's vendor (Agora's, made for the
// class, not started): it shows the SDK's volume and device, writes nothing when it opens,
// however often, and changes only what the host changes. Volume 0 shows as muted on the
// mute button and mutes nothing.
TEST_F(DevicesDialogTest, ThePlaybackPageChangesOnlyWhatTheHostChanges)
{
	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeRTC, "ppt"));
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	config_set_string(engine->Config(), "RtcOutput", "RTCSupply", "brisk_link");
	config_set_string(engine->Config(), "RtcOutput", "AppId", "korvo-test");
	ASSERT_TRUE(engine->ResetOutput(nullptr, nullptr));
	// 100 of the SDK's 255 reads as 39 here, which written back would be 99.
	AgoraProbe::SetPlaybackVolume(100);
	AgoraProbe::SetPlaybackDevices({{"Speakers (Stand-in Audio)", "standin-speakers"}});
	AgoraProbe::ClearCalls();
	for (int opening = 1; opening <= 3; ++opening) {
		SCOPED_TRACE("opening " + std::to_string(opening));
		OpenDevices();
		auto *page = devices->findChild<PlaybackDevsTestControl *>();
		ASSERT_TRUE(page);
		EXPECT_EQ(page->findChild<QSlider *>("volumeSlider")->value(), 39);
		EXPECT_FALSE(page->findChild<QPushButton *>("muteButton")->isChecked());
		EXPECT_EQ(page->findChild<QComboBox *>("deskCombo")->itemText(0),
			  "Speakers (Stand-in Audio)");
		devices->close();
		ASSERT_TRUE(WaitFor([this] {
			QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
			return devices.isNull();
		}));
	}
	EXPECT_EQ(AgoraProbe::PlaybackVolume(), 100);
	EXPECT_TRUE(AgoraProbe::Calls("setPlaybackDeviceVolume").empty());

	OpenDevices();
	auto *page = devices->findChild<PlaybackDevsTestControl *>();
	ASSERT_TRUE(page);
	auto *slider = page->findChild<QSlider *>("volumeSlider");
	auto *mute = page->findChild<QPushButton *>("muteButton");
	ASSERT_TRUE(slider && mute);
	slider->setValue(0);
	EXPECT_TRUE(mute->isChecked());
	EXPECT_EQ(AgoraProbe::PlaybackVolume(), 0);
	EXPECT_FALSE(AgoraProbe::PlaybackMuted());
	EXPECT_TRUE(AgoraProbe::Calls("setPlaybackDeviceMute").empty());
	slider->setValue(40);
	EXPECT_FALSE(mute->isChecked());
	EXPECT_EQ(AgoraProbe::PlaybackVolume(), 102);
	EXPECT_EQ(engine->PlaybackVolume(), 40);
	EXPECT_FALSE(AgoraProbe::PlaybackMuted());
}

TEST_F(DevicesDialogTest, TestSoundRepeatsUntilStoppedFromAnyWorkingDirectory)
{
	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeCDN, "alone"));
	OpenDevices();
	auto *page = devices->findChild<OutputAudioTestControl *>();
	ASSERT_TRUE(page);
	QTemporaryDir elsewhere;
	const QString before = QDir::currentPath();
	ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
	auto *button = page->findChild<QPushButton *>("testAudioBtn");
	QMediaPlayer *player = page->TestSound()->Player();
	int ends = 0;
	QObject::connect(player, &QMediaPlayer::mediaStatusChanged, page,
			 [&ends](QMediaPlayer::MediaStatus status) {
				 ends += status == QMediaPlayer::EndOfMedia;
			 });
	button->click();
	QDir::setCurrent(before);
	EXPECT_EQ(button->text(), QTStr("DesktopTestStop"));

	// Heard on the sink, and played again after its end (the sound lasts 2 s).
	std::atomic<float> peak{0};
	std::atomic<bool> listened{false};
	std::thread listener([&] {
		peak = MonitorPeak(1500);
		listened = true;
	});
	WaitInEventLoop([&listened] { return listened.load(); }, 10000);
	listener.join();
	// The null sink carries exact silence without the sound.
	EXPECT_GT(peak.load(), 0.01f);
	ASSERT_TRUE(WaitInEventLoop([&] { return ends >= 1 &&
					       player->state() == QMediaPlayer::PlayingState; },
				    8000));
	EXPECT_TRUE(page->findChild<QLabel *>("testSoundError")->isHidden());

	button->click();
	EXPECT_EQ(button->text(), QTStr("DesktopTestStart"));
	EXPECT_EQ(player->state(), QMediaPlayer::StoppedState);
}

TEST_F(DevicesDialogTest, MissingTestSoundIsReported)
{
	const QString file = TestSoundPlayer::SoundFile();
	const QString aside = file + ".aside";
	ASSERT_TRUE(QFile::rename(file, aside));
	struct Restore {
		QString from, to;
		~Restore() { QFile::rename(from, to); }
	} restore{aside, file};

	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeRTC, "alone"));
	OpenDevices();
	auto *page = devices->findChild<PlaybackDevsTestControl *>();
	ASSERT_TRUE(page);
	auto *button = page->findChild<QPushButton *>("testAudioBtn");
	button->click();
	auto *error = page->findChild<QLabel *>("testSoundError");
	EXPECT_FALSE(error->isHidden());
	EXPECT_EQ(error->text(), QTStr("TestSoundMissing"));
	button->click();
	EXPECT_EQ(button->text(), QTStr("DesktopTestStart"));
}

TEST_F(DevicesDialogTest, ScreenshotsShowTheTestCameraAndAMovingMeter)
{
	ASSERT_NO_FATAL_FAILURE(StartScene(OutputModeCDN, "ppt"));
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	obs_source_release(engine->AddSource(scene, "dshow_input", "camera_device", nullptr, true));
	// The microphone listens to the sink the tone plays into.
	OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
	OBSDataAutoRelease mic = obs_data_create();
	obs_data_set_string(mic, "device_id", "korvo_sink.monitor");
	obs_source_update(microphone, mic);
	SinePlayer tone(440, 0.5);
	OpenDevices();

	const QImage camera = folder.Take(devices, "devices-camera");
	ASSERT_TRUE(ScreenshotFolder::LooksLikeAWindow(camera));
	// The Test Camera's picture: colour bars, so many distinct colours in the display.
	auto *cameraPage = devices->findChild<CameraDevicesWidget *>();
	ASSERT_TRUE(cameraPage);
	QSet<QRgb> colours;
	const QRect area(cameraPage->mapTo(devices, QPoint(0, 0)), cameraPage->size());
	for (int y = area.top(); y < area.bottom(); y += 4)
		for (int x = area.left(); x < area.right(); x += 4)
			colours.insert(camera.pixel(x, y) & 0xf0f0f0);
	EXPECT_GT(colours.size(), 6);

	Find<QListWidget>("devicesList")->setCurrentRow(1);
	auto *meter = devices->findChild<VolumeMeterControl *>();
	ASSERT_TRUE(meter);
	const QImage quiet = meter->grab().toImage();
	ASSERT_TRUE(WaitInEventLoop([&] { return meter->grab().toImage() != quiet; }, 5000));
	// Lit green segments at the meter's left end. On a loaded machine the sound server may
	// fall behind for a moment and the level drop: the picture is taken again until the
	// meter shows the tone.
	const QPoint lit = meter->mapTo(devices, QPoint(2, meter->height() / 2));
	QImage microphonePage;
	auto showsTheTone = [&] {
		const QColor seen(microphonePage.pixel(lit));
		return seen.green() > seen.red() + 40;
	};
	EXPECT_TRUE(WaitInEventLoop(
	    [&] {
		    microphonePage = folder.Take(devices, "devices-microphone");
		    return showsTheTone();
	    },
	    10000))
	    << QColor(microphonePage.pixel(lit)).name().toStdString();
	ASSERT_TRUE(ScreenshotFolder::LooksLikeAWindow(microphonePage));
	// The meter paints the page's backdrop in its gaps itself, so its updates repaint the
	// meter alone: the gap after the first lit segment is the page's colour.
	EXPECT_TRUE(meter->testAttribute(Qt::WA_OpaquePaintEvent));
	const QPoint gap = meter->mapTo(devices, QPoint(5, meter->height() / 2));
	EXPECT_EQ(QColor(microphonePage.pixel(gap)).name(), "#23262d");
}

TEST_F(DevicesDialogTest, ScreenshotsShowTheSpeakerPages)
{
	// The speaker page (CDN) and the RTC playback page, each with its test sound running:
	// the dark page, the list's marked entry and the button in its pressed look.
	struct Case {
		int outputMode;
		const char *name;
	} cases[] = {{OutputModeCDN, "devices-speaker"}, {OutputModeRTC, "devices-playback"}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_NO_FATAL_FAILURE(StartScene(c.outputMode, "topclass"));
		OpenDevices();
		auto *list = Find<QListWidget>("devicesList");
		list->setCurrentRow(1);
		auto *button = devices->findChild<QStackedWidget *>("stackedWidget")
				   ->currentWidget()
				   ->findChild<QPushButton *>("testAudioBtn");
		ASSERT_TRUE(button);
		button->click();
		const QImage image = folder.Take(devices, c.name);
		ASSERT_TRUE(ScreenshotFolder::LooksLikeAWindow(image));
		const QRect row = list->visualItemRect(list->item(1));
		const QColor marker(image.pixel(
		    list->viewport()->mapTo(devices, QPoint(row.left() + 1, row.center().y()))));
		EXPECT_LT(std::abs(marker.blue() - 0xf6) + std::abs(marker.red() - 0x2f), 40)
		    << marker.name().toStdString();
		const QColor pressed(image.pixel(button->mapTo(devices, QPoint(4, 4))));
		EXPECT_EQ(pressed.name(), QColor("#3b3f4a").name());
		EXPECT_EQ(button->text(), QTStr("DesktopTestStop"));
		button->click();
		TearDown();
		SetUp();
	}
}

} // namespace
