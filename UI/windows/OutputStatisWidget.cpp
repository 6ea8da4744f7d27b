/*
 * Shows the network state as an icon and a text, and the processor load and dropped frames in a
 * panel that appears under the mouse. CDN and RTC reports are both turned into one quality scale,
 * looked up in one table and shown through SetNetworkState. That method drops them while linkDown
 * is set, so a lost link stays on display. Two timers work beside this: one refreshes the
 * processor load, the other hides the panel after a short delay.
 */
#include "OutputStatisWidget.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include <enginekit/LiveCoreEngine.h>

#include <obs.h>
#include <util/platform.h>

namespace
{

// The level picks the icon and is not the quality itself: the quality is the entry's place in the
// table.
struct QualityEntry {
	const char *textKey;
	int level;
};

// One table for every source of the network state, indexed by the quality: 0 not live,
// 1 excellent, 2 fair, 3 poor, 4 bad.
const QualityEntry qualityTable[] = {
    {"NoLiveStart", 1},      {"NetworkStatusExcellent", 1}, {"NetworkStatusGeneral", 2},
    {"NetworkStatusBad", 3}, {"NetworkStatusBad", 0},
};

// The engine's congestion icon levels (1 good, 2 fair, 3 poor, 0 bad) as qualities.
int QualityOfCongestion(int congestion)
{
	// Qualities grow as things get worse, so std::max can pick the worse of two. A congestion of
	// 0, or one out of range, therefore becomes 4.
	return congestion >= 1 && congestion <= 3 ? congestion : 4;
}

// The output's dropped frames so far, in percent: below 1 excellent, below 5 fair, below
// 15 poor, from 15 bad. Frames the machine rendered late (more than a tenth of them since
// the last report) make it at least fair.
int QualityOfFrames(double droppedPercent, bool lagging)
{
	const int dropped = droppedPercent < 1.0    ? 1
			    : droppedPercent < 5.0  ? 2
			    : droppedPercent < 15.0 ? 3
						    : 4;
	// Lagging only lifts an excellent result: 0.2 percent dropped with lag gives 2, while 7
	// percent gives 3 with or without it.
	return std::max(dropped, lagging ? 2 : 1);
}

// The icon level of a quality 1..4 (the congestion levels above).
int LevelOfQuality(int quality)
{
	return quality == 4 ? 0 : quality;
}

} // namespace

OutputStatisWidget::OutputStatisWidget(QWidget *parent) : QWidget(parent)
{
	setObjectName("outputStatis");
	networkStatus = new QLabel(this);
	networkStatus->setObjectName("networkStatus");
	networkStatus->setFixedSize(16, 16);
	networkStatus->setProperty("congestLevel", "1");
	networkLabel = new QLabel(QTStr("NoLiveStart"), this);
	networkLabel->setObjectName("networkLabel");
	networkLabel->setMinimumHeight(32);
	// The text never widens the window's left column.
	networkLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

	// A window of its own through the Qt::Tool flag, but still a child, so it is deleted with this
	// widget.
	statisWidget = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint);
	statisWidget->setObjectName("statisWidget");
	statisWidget->setAttribute(Qt::WA_StyledBackground);
	statisWidget->hide();
	cpuUsageLabel = new QLabel(statisWidget);
	cpuUsageLabel->setObjectName("cpuUsageLabel");
	cpuUsageLabel->setMinimumWidth(60);
	frameUsageLabel = new QLabel(QTStr("DropedFrames").arg(0), statisWidget);
	frameUsageLabel->setObjectName("frameUsageLabel");
	frameUsageLabel->setMinimumWidth(60);

	auto *panelLayout = new QVBoxLayout(statisWidget);
	panelLayout->setSpacing(6);
	panelLayout->setContentsMargins(16, 10, 16, 10);
	panelLayout->addWidget(cpuUsageLabel);
	panelLayout->addWidget(frameUsageLabel);

	auto *layout = new QHBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(5, 0, 5, 0);
	layout->addWidget(networkStatus);
	layout->addWidget(networkLabel, 0, Qt::AlignLeft);

	// Each query reports the load since the one before, so the 2000 ms of the timer is also the
	// span that is averaged.
	cpuInfo = os_cpu_usage_info_start();
	// The widget filters its own events as well, so that entering and leaving the line and the
	// panel are handled together in eventFilter.
	installEventFilter(this);
	statisWidget->installEventFilter(this);

	hideTimer.setSingleShot(true);
	connect(&hideTimer, &QTimer::timeout, statisWidget, &QWidget::hide);
	connect(&cpuTimer, &QTimer::timeout, this, &OutputStatisWidget::UpdateCpuUsage);
	UpdateCpuUsage();
	cpuTimer.start(2000);

	EngineEventObserve::SubscribeEvents(this, {"OnCDNStreamStats", "OnRTCNeworkQuality"});
}

OutputStatisWidget::~OutputStatisWidget()
{
	os_cpu_usage_info_destroy(cpuInfo);
}

int OutputStatisWidget::NeededWidth()
{
	// The link's own words too: shown while a link the live depends on is down.
	std::vector<QString> texts = {QTStr("LocalRecording"), QTStr("NetworkStatusLost"),
				      QTStr("NetworkStatusTesting")};
	for (const QualityEntry &entry : qualityTable)
		texts.push_back(QTStr(entry.textKey));
	// The style sheet's font has to be in place before the texts are measured.
	ensurePolished();
	const QFontMetrics metrics(networkLabel->font());
	int text = 0;
	for (const QString &shown : texts)
		text = std::max(text, metrics.horizontalAdvance(shown));
	const QMargins margins = layout()->contentsMargins();
	const QMargins labelMargins = networkLabel->contentsMargins();
	// Added up by hand because the label's size policy ignores its hint. With margins of 5, a 16
	// pixel icon, no spacing, a label without margins and a longest text of 90 pixels this gives 5
	// + 16 + 90 + 5 = 116.
	return margins.left() + networkStatus->width() + layout()->spacing() + labelMargins.left() +
	       2 * networkLabel->margin() + text + labelMargins.right() + margins.right();
}

// Quality 3 and 4 share a text but differ in the icon, 3 and 0. Outside the table the two outputs
// are left untouched, so callers must look at the result first.
bool OutputStatisWidget::QualityState(int quality, const char *&textKey, int &level)
{
	if (quality < 0 || quality >= int(sizeof(qualityTable) / sizeof(qualityTable[0])))
		return false;
	textKey = qualityTable[quality].textKey;
	level = qualityTable[quality].level;
	return true;
}

QString OutputStatisWidget::NetworkText() const
{
	return networkLabel->text();
}

int OutputStatisWidget::CongestLevel() const
{
	return networkStatus->property("congestLevel").toString().toInt();
}

QString OutputStatisWidget::CpuText() const
{
	return cpuUsageLabel->text();
}

QString OutputStatisWidget::FramesText() const
{
	return frameUsageLabel->text();
}

void OutputStatisWidget::SetLinkDown(bool down)
{
	if (down == linkDown)
		return;
	// Cleared for a moment, or SetNetworkState would refuse the text set here; the real value
	// follows at the end.
	linkDown = false;
	if (down)
		SetNetworkState(0, QTStr("NetworkStatusLost"));
	else
		SetNetworkState(1, QTStr("NetworkStatusTesting"));
	linkDown = down;
}

void OutputStatisWidget::SetNetworkState(int level, const QString &text)
{
	// A report that comes while a link is down is dropped, not kept for later.
	if (linkDown)
		return;
	networkStatus->setProperty("congestLevel", QString::number(level));
	RepolishWidget(networkStatus);
	networkLabel->setText(text);
}

void OutputStatisWidget::UpdateCpuUsage()
{
	const double usage = cpuInfo ? os_cpu_usage_info_query(cpuInfo) : 0.0;
	cpuUsageLabel->setText(QString("CPU: %1%").arg(usage, 0, 'f', 1));
}

void OutputStatisWidget::OnCDNStreamStats(double, double dropedFrames, bool IsHighResouce,
					  int Congestion)
{
	if (IsHighResouce) {
		emit HighResourceUsage();
		blog(LOG_INFO, "[Status]:HightResourceUsage");
	}
	// The worse of the network and the frames; a recording has no network to speak of.
	const int frames = QualityOfFrames(dropedFrames, IsHighResouce);
	if (LiveCoreEngine::GetEngine()->GetOutputMode() == OutputModeRecord) {
		SetNetworkState(LevelOfQuality(frames), QTStr("LocalRecording"));
	} else {
		const char *textKey = nullptr;
		int level = 0;
		// With congestion 1 and 6 percent dropped the qualities are 1 and 3, so the line shows 3.
		// Congestion 0 gives 4, whatever the frames say.
		const int quality = std::max(QualityOfCongestion(Congestion), frames);
		if (QualityState(quality, textKey, level))
			SetNetworkState(LevelOfQuality(quality), QTStr(textKey));
	}
	// Written even while a link is down, since only the network state is held back.
	frameUsageLabel->setText(QTStr("DropedFrames").arg(dropedFrames, 0, 'f', 1));
}

void OutputStatisWidget::OnRTCNeworkQuality(int level)
{
	// The argument is a quality, the index of the table, and not an icon level. A value outside
	// the table leaves the line as it is.
	const char *textKey = nullptr;
	int iconLevel = 0;
	if (QualityState(level, textKey, iconLevel))
		SetNetworkState(iconLevel, QTStr(textKey));
}

bool OutputStatisWidget::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == this && event->type() == QEvent::Enter) {
		hideTimer.stop();
		// The size must be settled before the move, which uses the panel's height.
		statisWidget->adjustSize();
		statisWidget->show();
		statisWidget->move(mapToGlobal(QPoint(width(), height() - statisWidget->height())));
	} else if (watched == statisWidget && event->type() == QEvent::Enter) {
		hideTimer.stop();
	} else if ((watched == this || watched == statisWidget) && event->type() == QEvent::Leave) {
		// The delay lets the mouse cross from the line to the panel; entering either one stops the
		// timer.
		hideTimer.start(300);
	}
	return QWidget::eventFilter(watched, event);
}
