#pragma once

#include <QMutex>
#include <QWidget>

#include <obs.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

class VolumeMeterTimer;

// The level-meter base of every audio-level widget: binds one libobs audio source to a
// libobs volume meter, keeps the peak of each channel as it arrives on libobs's audio
// thread and turns it into one displayed level in dB that rises at once and falls at
// 11.76 dB/s. Subclasses draw the level; every paint starts with RefreshDisplayLevel. One
// process-wide timer repaints all meters. A null source gives a meter that stays cleared.
class VolumeMeter : public QWidget
{
	Q_OBJECT

public:
	using Clock = uint64_t (*)();

	static constexpr int kChannels = 8;
	// The level of a cleared channel: the lowest float short of an infinity.
	static constexpr float kClearedLevel = -3.4e38f;
	static constexpr double kMinimumLevel = -60.0;
	static constexpr double kPeakFallRate = 11.76;
	// Paints with no delivery for longer than this clear the levels.
	static constexpr uint64_t kIdleNs = 500000000;

	VolumeMeter(obs_source_t *source, QWidget *parent = nullptr);
	~VolumeMeter() override;

	// libobs's audio thread (the volume meter's callback): only the peaks are used.
	void StoreLevels(const float magnitude[kChannels], const float peak[kChannels],
			 const float inputPeak[kChannels]);
	// GUI thread, at the start of every paint: the level in dB to draw at `now`, which
	// becomes the time of the last paint.
	float RefreshDisplayLevel(uint64_t now);

	// The nanosecond clock of deliveries and paints: the system's coarse monotonic clock
	// unless a test sets another before levels flow.
	void SetClock(Clock clock) { this->clock.store(clock); }
	uint64_t Now() const { return clock.load()(); }

	obs_source_t *GetSource() const { return source; }
	VolumeMeterTimer *GetTimer() const { return timer.get(); }

	// The lit length of a bar `width` long: 0 at -60 dB and below, `width` at 0 dB and
	// above. Any level, also -3.4e38, infinities and NaN, stays in range.
	static int LitLength(float level, int width);

	// Subclasses with a "muted" state take the source's new one here, on the GUI thread.
	virtual void OnVolumeMuted(bool muted) { (void)muted; }

protected:
	// Subclasses with a "muted" state: the source's "mute" signal reaches their
	// OnVolumeMuted(bool) on the GUI thread. Stop following in the subclass destructor.
	void FollowSourceMute();
	void StopFollowingMute();

private:
	// libobs's audio thread.
	static void OnLevelsUpdated(void *data, const float magnitude[kChannels],
				    const float peak[kChannels], const float inputPeak[kChannels]);
	// The caller holds levelLock.
	void SyncChannelCount();
	void ApplyBallistics(double elapsedSeconds);
	void ClearLevels();

	OBSSource source;
	obs_volmeter_t *meter = nullptr;
	std::shared_ptr<VolumeMeterTimer> timer;
	OBSSignal muteSignal;
	std::atomic<Clock> clock;

	QMutex levelLock;
	int outputChannels = 0;
	// Guarded by levelLock.
	int displayedChannels = 0;
	uint64_t lastUpdateTime = 0;
	float currentPeak[kChannels];
	float displayPeak[kChannels];

	// GUI thread only.
	uint64_t lastPaintTime = 0;
};
