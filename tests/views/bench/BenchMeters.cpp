// Run: bin/bench_meters (under xvfb-run to measure the audio thread's call on a libobs
// source; without a display the meter has no source). Prints one ratio line per goal.
#include "InputVolumeButton.h"
#include "BenchRatio.h"
#include "ObsTestRuntime.h"
#include "VolumeMeterControl.h"

#include <QApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <QX11Info>

#include <obs.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

// glibc's own allocator entry points. The replacements below take over the names malloc, calloc
// and realloc for the whole program, so they need another way to the real allocator; calling
// malloc from inside malloc would recurse. Blocks still come from glibc, so its free needs no
// replacement.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);

namespace
{

// Heap allocations made by the measuring thread while it counts.
thread_local bool counting = false;
// Per thread, so allocations on libobs or Qt threads do not disturb the figure and the increments
// need no atomic.
thread_local long allocations = 0;

} // namespace

extern "C" void *malloc(size_t size)
{
	if (counting)
		++allocations;
	return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
	if (counting)
		++allocations;
	return __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size)
{
	// Counts each call, even one that leaves the block where it is.
	if (counting)
		++allocations;
	return __libc_realloc(block, size);
}

namespace
{

// A clock that stands still: levels stored once neither fall nor expire, so every timed repaint
// starts from the same input.
uint64_t FixedNow()
{
	return 1000000000000ull;
}

void StoreLevelsGoal(obs_source_t *source)
{
	VolumeMeter meter(source);
	float magnitude[8] = {}, peak[8], inputPeak[8] = {};
	for (int i = 0; i < 8; ++i)
		peak[i] = -12.0f - float(i);

	QMutex bareLock;
	float copy[8];
	auto bare = [&] {
		QMutexLocker locker(&bareLock);
		std::memcpy(copy, peak, sizeof(copy));
		// Tells the compiler that the copied floats are read, so it cannot drop the memcpy and
		// leave the baseline with a bare lock.
		asm volatile("" : : "r"(copy) : "memory");
	};
	auto store = [&] { meter.StoreLevels(magnitude, peak, inputPeak); };

	// Only these 1000 calls are counted: the meter was built before, and the timing in Ratio, with
	// whatever it allocates itself, comes after counting has ended.
	counting = true;
	for (int i = 0; i < 1000; ++i)
		store();
	counting = false;
	const double ratio = Ratio("StoreLevels", store, bare, 200000);
	std::printf("ratio StoreLevels on the audio thread against a bare lock and a copy of 8 "
		    "floats: %.2f (goal <= 2)\n",
		    ratio);
	std::printf("ratio heap allocations per StoreLevels call: %.2f (goal <= 0)\n",
		    double(allocations) / 1000);
}

// A panel of 16 widgets rendered into an image the size of the screen's backing store.
struct Panel {
	QWidget widget;
	QImage target;

	template <typename Make> explicit Panel(Make make)
	{
		auto *layout = new QVBoxLayout(&widget);
		layout->setContentsMargins(0, 0, 0, 0);
		layout->setSpacing(4);
		// The widgets are children of the panel's widget, which deletes them.
		for (int i = 0; i < 16; ++i)
			layout->addWidget(make(&widget));
		// 22 is a bare bar's 18 pixels plus the spacing of 4, giving 352 for 16 rows.
		widget.resize(300, 16 * 22);
		// Style work is done here so that it does not fall into the first timed render.
		widget.ensurePolished();
		target = QImage(widget.size(), QImage::Format_RGB32);
	}
	void Render() { widget.render(&target); }
};

class BareBar : public QWidget
{
public:
	explicit BareBar(QWidget *parent) : QWidget(parent) { setFixedHeight(18); }

protected:
	void paintEvent(QPaintEvent *) override
	{
		QPainter painter(this);
		painter.fillRect(rect(), QColor(62, 241, 43));
	}
};

void MetersGoal()
{
	Panel meters([](QWidget *parent) {
		auto *meter = new VolumeMeterControl(nullptr, parent);
		// The clock must be in place before the levels are stored, so that storing and painting
		// use the same time.
		meter->SetClock(FixedNow);
		float magnitude[8] = {}, peak[8] = {-12.0f}, inputPeak[8] = {};
		meter->StoreLevels(magnitude, peak, inputPeak);
		return meter;
	});
	Panel bare([](QWidget *parent) { return new BareBar(parent); });
	const double ratio = Ratio(
	    "16 level bars", [&] { meters.Render(); }, [&] { bare.Render(); }, 200);
	std::printf("ratio one repaint of 16 level bars against a bare fillRect of the same "
		    "areas: %.2f (goal <= 2)\n",
		    ratio);
}

class TwoPixmaps : public QWidget
{
public:
	explicit TwoPixmaps(QWidget *parent = nullptr) : QWidget(parent)
	{
		setFixedSize(38, 38);
		// Both pixmaps are filled once, here, so a paint does nothing but draw them. The level's
		// alpha of 128 makes the second draw a blend instead of a plain copy.
		button = QPixmap(38, 38);
		button.fill(QColor(27, 34, 54));
		level = QPixmap(25, 25);
		level.fill(QColor(67, 196, 99, 128));
	}

protected:
	void paintEvent(QPaintEvent *) override
	{
		QPainter painter(this);
		painter.drawPixmap(0, 0, button);
		painter.drawPixmap(6, 6, level);
	}

private:
	QPixmap button;
	QPixmap level;
};

void ButtonGoal()
{
	InputVolumeButton button(nullptr);
	button.SetClock(FixedNow);
	button.SetRoundBackground(true);
	button.setFixedSize(38, 38);
	float magnitude[8] = {}, peak[8] = {-12.0f}, inputPeak[8] = {};
	button.StoreLevels(magnitude, peak, inputPeak);
	TwoPixmaps bare;
	QImage target(38, 38, QImage::Format_RGB32);
	// One untimed render first, so that work done only on a first paint stays out of the ratio.
	button.render(&target);
	const double ratio = Ratio(
	    "microphone button", [&] { button.render(&target); }, [&] { bare.render(&target); },
	    2000);
	std::printf("ratio one tick of the microphone button (button and level icons) against "
		    "drawing two cached pixmaps: %.2f (goal <= 2)\n",
		    ratio);
}

} // namespace

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	std::unique_ptr<ObsTestRuntime> runtime;
	// Declared after the runtime and therefore released before it, while libobs is still up; the
	// application object outlives both.
	OBSSourceAutoRelease source;
	if (QX11Info::isPlatformX11()) {
		ObsTestRuntime::Options options;
		options.display = QX11Info::display();
		// The scene type created below is built into libobs, so no module is needed.
		options.loadModules = false;
		runtime = std::make_unique<ObsTestRuntime>(options);
		if (runtime->Started()) {
			// A source of the output's format, so the channel count is read from it.
			source = obs_source_create_private("scene", "Bench", nullptr);
		}
	}
	// Reached offscreen and also when libobs failed to start or gave no source; the benchmark then
	// goes on with a null source.
	if (!source)
		std::printf("(no libobs: StoreLevels runs on a meter without a source)\n");

	StoreLevelsGoal(source);
	MetersGoal();
	ButtonGoal();
	return 0;
}
