/*
 * Renders a real window with a camera display, a level meter and volume controls, then judges the
 * picture grabbed from the screen. A PulseAudio server and a sine player supply the sound, and
 * libobs output channels 0 to 2 carry the three sources. Screenshots are polled until camera and
 * meter both look right, and a second picture is taken after the mute clicks with a popup open.
 */
#include "InputVolumeButton.h"
#include "InputVolumeControl.h"
#include "OBSQTDisplay.h"
#include "OutputVolumeControl.h"
#include "PlaybackVolumeControl.h"
#include "PrivateServers.h"
#include "RemoteRtcVolume.h"
#include "ScreenshotFolder.h"
#include "ViewTestSources.h"
#include "VolumeFaderControl.h"
#include "VolumeLevelControl.h"
#include "VolumeMeterControl.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <obs.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Green must be bright and more than twice both other channels: (30, 200, 40) counts as lit, while
// (120, 200, 40) does not, since 200 is below 240.
bool IsLitGreen(QRgb p)
{
	return qGreen(p) > 100 && qGreen(p) > qRed(p) * 2 && qGreen(p) > qBlue(p) * 2;
}

// The Test Camera on a display, and a -12 dBFS sine played into PulseAudio on the bar and
// the audio bar, in the dark theme, as a person sees them: the picture read back from the
// X server. The microphone records the sink's monitor, so both channels carry the sine.
TEST(ScreenshotTest, DisplayShowsTheTestCameraAndTheMeterIsLitToEightyPercent)
{
	ASSERT_TRUE(obs_initialized()) << "needs an X display";
	PrivatePulseServer pulse;
	ASSERT_TRUE(pulse.Started()) << pulse.Error();
	ASSERT_NE(obs_source_get_display_name("dshow_input"), nullptr)
	    << "the source module is not loaded";
	OBSSourceAutoRelease camera = CreateTestCamera();
	OBSSourceAutoRelease desktop =
	    CreateSourceWith("pulse_output_capture", "Desktop audio", "device_id", "default");
	OBSSourceAutoRelease microphone = CreateSourceWith("pulse_input_capture", "Microphone",
							   "device_id", "korvo_sink.monitor");
	obs_set_output_source(0, camera);
	obs_set_output_source(1, desktop);
	obs_set_output_source(2, microphone);
	// The amplitude for -12 dBFS is 10^(-0.6), about 0.25 of full scale.
	SinePlayer sine(1000, std::pow(10.0, -12.0 / 20.0));

	QWidget window;
	window.setWindowTitle("Views");
	auto *layout = new QVBoxLayout(&window);
	layout->setContentsMargins(16, 16, 16, 16);
	layout->setSpacing(12);
	auto *display = new OBSQTDisplay(&window);
	display->setFixedSize(480, 270);
	layout->addWidget(display);
	auto *meter = new VolumeMeterControl(microphone, &window);
	layout->addWidget(meter);
	auto *bar = new QHBoxLayout();
	bar->setSpacing(10);
	bar->addWidget(new InputVolumeControl(&window));
	bar->addWidget(new OutputVolumeControl(&window));
	bar->addWidget(new PlaybackVolumeControl(&window));
	auto *tileLevel = new VolumeLevelControl(microphone, &window);
	tileLevel->setFixedSize(24, 24);
	bar->addWidget(tileLevel);
	auto *remote = new RemoteRtcVolume(&window);
	remote->setFixedSize(24, 24);
	remote->SetLevel(5);
	bar->addWidget(remote);
	bar->addStretch();
	layout->addLayout(bar);

	// Connected before the window is shown, so that a display created on showing still gets its
	// draw callback.
	QObject::connect(display, &OBSQTDisplay::DisplayCreated, [&](OBSQTDisplay *created) {
		if (created->GetDisplay())
			obs_display_add_draw_callback(created->GetDisplay(), DrawFitted,
						      camera.Get());
	});
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

	QImage shot;
	const QRect meterRect(meter->mapTo(&window, QPoint(0, 0)), meter->size());
	const QRect displayRect(display->mapTo(&window, QPoint(0, 0)), display->size());
	// Scans the meter's middle row for the rightmost lit pixel; gaps before it do not matter. With
	// nothing lit the result is -1, so adding one gives a lit width of 0.
	auto lastLitColumn = [&] {
		int last = -1;
		for (int x = 0; x < meterRect.width(); ++x)
			if (IsLitGreen(shot.pixel(meterRect.x() + x, meterRect.center().y())))
				last = x;
		return last;
	};
	auto cameraShown = [&] { return ShowsColourBars(shot, displayRect); };
	const bool ready = QTest::qWaitFor(
	    [&] {
		    // Both checks read the shared shot, so a new grab has to come first in each round.
		    shot = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
		    const double lit = double(lastLitColumn() + 1) / meterRect.width();
		    return cameraShown() && lit > 0.76 && lit < 0.84;
	    },
	    10000);
	ScreenshotFolder folder;
	shot = folder.Take(&window, "views-display-and-meter");
	EXPECT_TRUE(cameraShown());
	// The saved picture is measured again: in a meter 400 pixels wide, a last lit column of 319
	// gives 320 / 400 = 0.8.
	EXPECT_NEAR(double(lastLitColumn() + 1) / meterRect.width(), 0.8, 0.04);
	EXPECT_TRUE(ready);

	// Both microphone and desktop audio muted, with the microphone's volume popup open.
	auto *input = window.findChild<InputVolumeControl *>();
	auto *output = window.findChild<OutputVolumeControl *>();
	QTest::mouseClick(input->GetButton(), Qt::LeftButton);
	output->GetButton()->click();
	// The enter event is sent by hand, as the simulated clicks move no real pointer over the
	// control.
	QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), input->mapToGlobal(QPoint(1, 1)));
	QApplication::sendEvent(input, &enter);
	ASSERT_TRUE(ScreenshotFolder::ShowsOnScreen(input->GetPopup()));
	EXPECT_FALSE(
	    folder.Take(&window, "views-muted-with-popup", input->GetPopup()->frameGeometry())
		.isNull());

	// Removal must name the same function and data pointer as the add did.
	obs_display_remove_draw_callback(display->GetDisplay(), DrawFitted, camera.Get());
	for (uint32_t channel : {0u, 1u, 2u})
		obs_set_output_source(channel, nullptr);
}

} // namespace
