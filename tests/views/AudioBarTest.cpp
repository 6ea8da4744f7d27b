#include "AudioBarPopup.h"
#include "BasicTips.h"
#include "EventLoopWait.h"
#include "InputVolumeButton.h"
#include "InputVolumeControl.h"
#include "OBSApp.h"
#include "OutputVolumeControl.h"
#include "PlaybackVolumeControl.h"
#include "PrivateServers.h"
#include "RoomClient.h"
#include "ViewTestSources.h"
#include "VolumeFaderControl.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <enginekit/testing/EngineProbe.h>

#include <obs.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

struct Tip {
	QString text;
	int level;
	bool operator==(const Tip &other) const
	{
		return text == other.text && level == other.level;
	}
};

// The toasts shown over the parent so far, oldest first.
std::vector<Tip> TipsOver(QWidget *parent)
{
	std::vector<Tip> tips;
	for (BasicTips *tip :
	     parent->findChildren<BasicTips *>(QString(), Qt::FindDirectChildrenOnly)) {
		auto *label = tip->findChild<QLabel *>("tipsLabel");
		tips.push_back({label->text(), label->property("level").toInt()});
	}
	return tips;
}

// The audio bar's controls over the libobs output channels 1 (desktop audio) and 2
// (microphone), in a window that stands for the main window.
class AudioBarTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(obs_initialized()) << "needs an X display";
		tone = CreateQuietTone("Tone");
		mainWidget = new QWidget(&mainWindow);
		mainWidget->setObjectName("mainWidget");
		App()->SetMainWindow(&mainWindow);
	}
	void TearDown() override
	{
		App()->SetMainWindow(nullptr);
		for (uint32_t channel : {1u, 2u})
			obs_set_output_source(channel, nullptr);
	}

	OBSSourceAutoRelease tone;
	QWidget mainWindow;
	QWidget *mainWidget = nullptr;
};

QPoint GroovePoint(QSlider *slider, double fraction)
{
	return QPoint(int(slider->width() * fraction), slider->height() / 2);
}

// The volume the source has, as the fader's cubic curve makes it of a slider value.
float CubicVolume(int value)
{
	const float deflection = float(value) * 0.01f;
	return deflection * deflection * deflection;
}

// A turn of the mouse wheel over the slider, as the host makes it.
void WheelStep(QSlider *slider, int steps)
{
	const QPoint at(slider->width() / 2, slider->height() / 2);
	QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps),
			  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
	QApplication::sendEvent(slider, &wheel);
}

// Whatever moves the handle sets the volume at once: a click on the groove, a drag, the
// wheel and the keys; what the handle shows is what the source plays at.
TEST_F(AudioBarTest, FaderAppliesEveryChangeOfItsHandle)
{
	VolumeFaderControl fader(tone);
	fader.resize(220, 14);
	fader.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&fader));
	QSlider *slider = fader.GetSlider();
	EXPECT_EQ(slider->value(), 100);

	// A click on the groove jumps the handle there, and the volume with it.
	QTest::mousePress(slider, Qt::LeftButton, {}, GroovePoint(slider, 0.5));
	const int pressed = slider->value();
	EXPECT_NEAR(pressed, 50, 3);
	EXPECT_NEAR(obs_source_get_volume(tone), CubicVolume(pressed), 1e-4);
	QMouseEvent drag(QEvent::MouseMove, GroovePoint(slider, 0.25), Qt::NoButton, Qt::LeftButton,
			 Qt::NoModifier);
	QApplication::sendEvent(slider, &drag);
	EXPECT_LT(slider->value(), pressed);
	EXPECT_NEAR(obs_source_get_volume(tone), CubicVolume(slider->value()), 1e-4);
	QTest::mouseRelease(slider, Qt::LeftButton, {}, GroovePoint(slider, 0.25));
	EXPECT_NEAR(obs_source_get_volume(tone), CubicVolume(slider->value()), 1e-4);

	// The wheel, one step at a time: the fader's own report of each change keeps the
	// handle where the step put it.
	int before = slider->value();
	WheelStep(slider, 1);
	const int delta = slider->value() - before;
	ASSERT_GT(delta, 0);
	for (int step = 1; step <= 3; ++step) {
		if (step > 1)
			WheelStep(slider, 1);
		EXPECT_EQ(slider->value(), before + step * delta);
		EXPECT_NEAR(obs_source_get_volume(tone), CubicVolume(slider->value()), 1e-4);
		ASSERT_TRUE(HandlePostedEvents(3));
		EXPECT_EQ(slider->value(), before + step * delta);
	}
	before = slider->value();
	WheelStep(slider, -1);
	EXPECT_LT(slider->value(), before);
	EXPECT_NEAR(obs_source_get_volume(tone), CubicVolume(slider->value()), 1e-4);

	// And the keys.
	QTest::keyClick(slider, Qt::Key_End);
	EXPECT_EQ(slider->value(), 100);
	EXPECT_FLOAT_EQ(obs_source_get_volume(tone), 1.0f);
	QTest::keyClick(slider, Qt::Key_Left);
	EXPECT_EQ(slider->value(), 99);
	EXPECT_NEAR(obs_source_get_volume(tone), CubicVolume(99), 1e-4);
}

TEST_F(AudioBarTest, FaderFollowsAnotherFaderWithoutFeedingBack)
{
	VolumeFaderControl first(tone);
	VolumeFaderControl second(tone);
	first.GetSlider()->setValue(50);
	first.OnSliderChanged();
	EXPECT_NEAR(obs_source_get_volume(tone), 0.125f, 1e-4);
	EXPECT_TRUE(
	    QTest::qWaitFor([&] { return std::abs(second.GetSlider()->value() - 50) <= 1; }, 2000));
	// A change fed back would go through calls handed to this thread: handled by now.
	ASSERT_TRUE(HandlePostedEvents(3));
	EXPECT_NEAR(obs_source_get_volume(tone), 0.125f, 1e-4);
	EXPECT_EQ(first.GetSlider()->value(), 50);
}

void SendEnter(QWidget *widget)
{
	QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPoint(1, 1)));
	QApplication::sendEvent(widget, &enter);
}

void SendLeave(QWidget *widget)
{
	QEvent leave(QEvent::Leave);
	QApplication::sendEvent(widget, &leave);
}

TEST_F(AudioBarTest, PopupStaysWhileTheMouseIsOverTheControlOrThePopup)
{
	InputVolumeControl control;
	control.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
	QWidget *popup = control.GetPopup();
	EXPECT_EQ(popup->size(), QSize(117, 32));
	EXPECT_TRUE(popup->windowFlags() & Qt::Tool);

	SendEnter(&control);
	EXPECT_TRUE(popup->isVisible());
	const QPoint expected =
	    control.GetButton()->mapToGlobal(QPoint(control.GetButton()->width() + 10, 0));
	EXPECT_TRUE(QTest::qWaitFor([&] { return popup->pos() == expected; }, 1000));

	// From the control into the popup: it stays, past the moment the popup of a control
	// left just after it hides.
	InputVolumeControl beside;
	beside.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
	SendLeave(&control);
	SendEnter(popup);
	SendEnter(&beside);
	SendLeave(&beside);
	EXPECT_TRUE(QTest::qWaitFor([&] { return !beside.GetPopup()->isVisible(); }, 5000));
	EXPECT_TRUE(popup->isVisible());
	// Leaving the popup hides it at once.
	SendLeave(popup);
	EXPECT_FALSE(popup->isVisible());

	// Leaving the control elsewhere hides it after the delay.
	SendEnter(&control);
	SendLeave(&control);
	EXPECT_TRUE(popup->isVisible());
	EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 1000));
}

TEST_F(AudioBarTest, WithoutAMicrophoneTheInputControlBuildsAndDoesNothing)
{
	InputVolumeControl control;
	control.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
	InputVolumeButton *button = control.GetButton();
	EXPECT_EQ(button->GetSource(), nullptr);
	EXPECT_EQ(button->size(), QSize(38, 38));
	QTest::mouseClick(button, Qt::LeftButton);
	EXPECT_FALSE(button->IsMuted());
	control.GetPopup()->GetSlider()->setValue(30);
	control.GetPopup()->OnSliderChanged();
	button->repaint();
}

TEST_F(AudioBarTest, InputControlMutesTheMicrophone)
{
	obs_set_output_source(2, tone);
	InputVolumeControl control;
	control.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
	QTest::mouseClick(control.GetButton(), Qt::LeftButton);
	EXPECT_TRUE(obs_source_muted(tone));
	RoomClient::Instance()->MuteUserAudio(false);
	EXPECT_TRUE(QTest::qWaitFor([&] { return !control.GetButton()->IsMuted(); }, 2000));
}

// With no sound device the microphone records silence: the host is told once, over the
// window, however often the control is built again; with a device nothing is said. A
// server whose only source is a null sink's monitor (the default source then, as in a
// local run that plays a recording to the microphone) has a device.
TEST_F(AudioBarTest, NoSoundDeviceIsToldOnce)
{
	for (PrivatePulseServer::Devices devices :
	     {PrivatePulseServer::Devices::SinkAndSource, PrivatePulseServer::Devices::SinkOnly}) {
		SCOPED_TRACE(int(devices));
		PrivatePulseServer pulse(devices);
		ASSERT_TRUE(pulse.Started()) << pulse.Error();
		OBSSourceAutoRelease microphone =
		    obs_source_create("pulse_input_capture", "Microphone", nullptr, nullptr);
		ASSERT_TRUE(microphone);
		obs_set_output_source(2, microphone);
		InputVolumeControl control;
		EXPECT_TRUE(TipsOver(mainWidget).empty());
		obs_set_output_source(2, nullptr);
	}
	UseMissingPulseServer();
	OBSSourceAutoRelease microphone =
	    obs_source_create("pulse_input_capture", "Microphone", nullptr, nullptr);
	ASSERT_TRUE(microphone);
	obs_set_output_source(2, microphone);
	{
		InputVolumeControl first;
		InputVolumeControl again;
	}
	EXPECT_EQ(TipsOver(mainWidget), (std::vector<Tip>{Tip{QTStr("NoSoundDevice"), 3}}));
}

// The desktop-audio control confirms its own click with a toast over the main window's
// central area; a mute changed elsewhere only sets the button.
TEST_F(AudioBarTest, DesktopAudioClickShowsATipAndOutsideChangesOnlySetTheButton)
{
	obs_set_output_source(1, tone);
	OutputVolumeControl control;
	QPushButton *button = control.GetButton();
	EXPECT_EQ(button->objectName(), "volumeButton");
	EXPECT_FALSE(button->isChecked());

	button->click();
	EXPECT_TRUE(button->isChecked());
	EXPECT_TRUE(obs_source_muted(tone));
	const Tip muted{QTStr("LoopbackRecordMuted"), 1};
	EXPECT_EQ(TipsOver(mainWidget), std::vector<Tip>{muted});

	RoomClient::Instance()->MuteLocalPlayback(false);
	EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isChecked(); }, 2000));
	EXPECT_FALSE(obs_source_muted(tone));
	EXPECT_EQ(TipsOver(mainWidget).size(), 1u);
	button->click();
	button->click();
	const Tip opened{QTStr("LoopbackRecordOpend"), 2};
	EXPECT_EQ(TipsOver(mainWidget), (std::vector<Tip>{muted, muted, opened}));
}

// The playback control is quiet on its own click and tells of a change made elsewhere.
TEST_F(AudioBarTest, PlaybackTipsComeFromChangesMadeElsewhere)
{
	PlaybackVolumeControl control;
	QPushButton *button = control.GetButton();
	button->click();
	EXPECT_TRUE(button->isChecked());
	EXPECT_TRUE(TipsOver(mainWidget).empty());

	RoomClient::Instance()->MuteLocalPlayback(false);
	EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isChecked(); }, 2000));
	const Tip opened{QTStr("PlaybackOpend"), 2};
	EXPECT_EQ(TipsOver(mainWidget), std::vector<Tip>{opened});
	RoomClient::Instance()->MuteLocalPlayback(true);
	EXPECT_TRUE(QTest::qWaitFor([&] { return button->isChecked(); }, 2000));
	const Tip muted{QTStr("PlaybackMuted"), 1};
	EXPECT_EQ(TipsOver(mainWidget), (std::vector<Tip>{opened, muted}));

	// Down to 0 leaves the mute alone; above 0 unmutes. Every change of the slider
	// applies: a wheel step too.
	EngineProbe::StartRecording();
	EngineProbe::ClearCalls();
	control.GetSlider()->setValue(0);
	control.OnSliderChanged();
	EXPECT_TRUE(button->isChecked());
	EXPECT_TRUE(EngineProbe::WasCalled("SetPlaybackVolume(0)"));
	WheelStep(control.GetSlider(), 1);
	const int stepped = control.GetSlider()->value();
	EXPECT_GT(stepped, 0);
	EXPECT_TRUE(EngineProbe::WasCalled("SetPlaybackVolume(" + std::to_string(stepped) + ")"));
	EXPECT_FALSE(button->isChecked());
	// The room tells of its own click through calls handed to this thread: handled by now.
	ASSERT_TRUE(HandlePostedEvents(3));
	EXPECT_EQ(TipsOver(mainWidget).size(), 2u);
}

} // namespace
