// Measures the device dialog's microphone page against the same work without it, in one
// run: a meter update as the page shows it 60 times a second (new levels stored, the
// meter repainted on screen inside the dialog with its theme), against a bare level meter
// of the same size alone on screen, fed the same levels. Both sides alternate in rounds;
// the ratio is the faster round's time per update. A meter that cost the page twice the
// bare one's time would read 2 and fail.
// Run in build/bin under an X display: ./bench_devices (prints one ratio line per goal).
#include "BenchApplication.h"
#include "BenchRatio.h"
#include "DevicesSettingsDialog.h"
#include "ObsTestRuntime.h"
#include "VolumeMeterControl.h"

#include <QCoreApplication>
#include <QListWidget>

#include <enginekit/LiveCoreEngine.h>

#include <cstdio>
#include <memory>

namespace
{

// Levels that differ from one update to the next, so each repaint draws a new bar.
struct LevelFeed {
	int step = 0;
	void Next(VolumeMeter *meter)
	{
		step = (step + 1) % 60;
		float magnitude[8], peak[8], inputPeak[8];
		for (int i = 0; i < 8; ++i) {
			magnitude[i] = -40.0f + step * 0.5f;
			peak[i] = -30.0f + step * 0.4f;
			inputPeak[i] = peak[i];
		}
		meter->StoreLevels(magnitude, peak, inputPeak);
	}
};

} // namespace

int main(int argc, char **argv)
{
	BenchApplication app(argc, argv, "bench_devices");
	if (!app.Started())
		return 1;
	auto runtime = StartBenchRuntime("bench_devices");
	if (!runtime || !StartBenchEngine("bench_devices", "RevaVeruvoviz.ini", "bench-devices"))
		return 1;
	ParseBenchHostLogin();
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->ResetOutputMode(OutputModeCDN);
	{
		auto *dialog = new DevicesSettingsDialog(nullptr);
		dialog->setAttribute(Qt::WA_DeleteOnClose, false);
		dialog->show();
		VolumeMeterControl *pageMeter = dialog->findChild<VolumeMeterControl *>();
		if (!pageMeter) {
			std::fprintf(stderr, "bench_devices: the microphone page has no meter\n");
			return 1;
		}
		DrainEvents();
		// On the same microphone, so whatever the device adds reaches both alike.
		OBSSourceAutoRelease microphone = obs_get_output_source(ChannelMicrophone);
		VolumeMeterControl bare(microphone);
		bare.resize(pageMeter->size());
		bare.show();
		DrainEvents();

		LevelFeed pageFeed, bareFeed;
		auto page = [&] {
			pageFeed.Next(pageMeter);
			pageMeter->repaint();
		};
		auto alone = [&] {
			bareFeed.Next(&bare);
			bare.repaint();
		};
		const double ratio = Ratio("microphone meter (page / bare meter)", page, alone, 120);
		std::printf("ratio a meter update on the microphone page at 60 updates/s (page / bare "
			    "VolumeMeter): %.3f (goal <= 1.2)\n",
			    ratio);
		bare.close();
		dialog->close();
		delete dialog;
		DrainEvents();
	}
	engine->CloseEngine();
	runtime.reset();
	return 0;
}
