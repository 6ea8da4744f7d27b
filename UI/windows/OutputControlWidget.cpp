/*
 * Runs one push button as the start, cancel and stop control of the live, with the statistics line
 * below it. A click asks the host, then hands the start or the stop to the room client; the live
 * look and its end come with OnLiveStart and OnLiveStop. Between a start and either of these the
 * flag starting turns the next click into a cancel. While live, a timer rewrites the clock on the
 * button from startTime.
 */
#include "OutputControlWidget.h"
#include "OBSApp.h"
#include "OutputStatisWidget.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <algorithm>

OutputControlWidget::OutputControlWidget(QWidget *parent) : QWidget(parent)
{
	setObjectName("outputControl");
	userRole = LocalRole();
	outputMode = LiveCoreEngine::GetEngine()->GetOutputMode();

	streamButton = new QPushButton(this);
	streamButton->setObjectName("streamButton");
	streamButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
	streamButton->setMinimumSize(80, 60);
	outputStatis = new OutputStatisWidget(this);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(streamButton, 0, Qt::AlignHCenter);
	layout->addWidget(outputStatis);

	// The timer runs only from OnLiveStart to OnLiveStop; as a child of the control it needs no
	// delete.
	auto *timer = new QTimer(this);
	statusTimer = timer;
	connect(timer, &QTimer::timeout, this, &OutputControlWidget::OnUpdateStatus);

	// In RTC mode only the master may start the live, so for other roles the button begins
	// disabled.
	if (outputMode == OutputModeRTC && userRole != RoleMaster) {
		streamButton->setText(QTStr("SlaveStart"));
		streamButton->setEnabled(false);
	} else {
		streamButton->setText(QTStr("MasterStart"));
		streamButton->setEnabled(true);
		streamButton->setCursor(Qt::PointingHandCursor);
	}
	streamButton->setProperty("mode", "start");
	connect(streamButton, &QPushButton::clicked, this,
		&OutputControlWidget::on_streamButton_clicked);
	connect(outputStatis, &OutputStatisWidget::HighResourceUsage, this,
		&OutputControlWidget::HighResourceUsage);
}

void OutputControlWidget::SetHost(OutputControlHost *newHost)
{
	host = newHost;
}

OutputControlWidget::~OutputControlWidget()
{
	if (statusTimer)
		statusTimer->stop();
}

int OutputControlWidget::LocalRole() const
{
	SharedUserPtr local = RoomClient::LocalUser();
	return local ? local->GetUserRole() : RoleUnknown;
}

// 3725 seconds give 01:02:05. The hours are not wrapped at a day, and a negative time, as after
// the system clock was set back, shows as zero.
QString OutputControlWidget::FormatLiveTime(qint64 seconds)
{
	if (seconds < 0)
		seconds = 0;
	return QString("%1:%2:%3")
	    .arg(seconds / 3600, 2, 10, QChar('0'))
	    .arg((seconds / 60) % 60, 2, 10, QChar('0'))
	    .arg(seconds % 60, 2, 10, QChar('0'));
}

// A changed dynamic property does not restyle a widget by itself, so the button is repolished
// after each change.
void OutputControlWidget::SetMode(const char *mode)
{
	streamButton->setProperty("mode", mode);
	RepolishWidget(streamButton);
}

void OutputControlWidget::on_streamButton_clicked()
{
	setFocus();
	// Disabled before the host is asked, so that no second click gets in while it decides. A
	// missing room client or a veto enables the button again below.
	streamButton->setEnabled(false);
	RoomClient *room = RoomClient::Instance();
	if (!room) {
		streamButton->setEnabled(true);
		return;
	}
	if (starting) {
		// The live has not begun (the service's answer or the connection to the server
		// is awaited): the click calls it off.
		room->StopLive();
		// The button stays disabled here, so the cancel is sent once.
		return;
	}
	if (LiveCoreEngine::GetEngine()->StreamingActive()) {
		if (!host || host->CanStopLive()) {
			// The live may have ended by itself while the host was asked; its end
			// gave the button back.
			if (LiveCoreEngine::GetEngine()->StreamingActive())
				room->StopLive();
			return;
		}
	} else if (!host || host->CanStartLive()) {
		// Until a live that waits for the service and a server begins, the button calls
		// the start off (a recording starts at once). A start the room refuses comes back
		// at once as "OnRoomStop", which may reach OnLiveStop before StartLive returns.
		if (LiveCoreEngine::GetEngine()->GetOutputMode() != OutputModeRecord)
			ShowCancel();
		// ShowCancel has to come before this call: after it, a refusal that had already run
		// OnLiveStop would be painted over and the button left on Cancel.
		room->StartLive();
		return;
	}
	streamButton->setEnabled(true);
}

void OutputControlWidget::ShowCancel()
{
	starting = true;
	streamButton->setText(QTStr("Cancel"));
	streamButton->setEnabled(true);
	SetMode("end");
}

void OutputControlWidget::OnLiveStart(qint64 elapsedMs)
{
	starting = false;
	// A live that already runs keeps its age: with 90000 ms elapsed the clock begins at 00:01:30.
	startTime = QDateTime::currentDateTime().addMSecs(-elapsedMs);
	if (statusTimer)
		statusTimer->start(1000);
	// The first tick comes a second later; until then the button would keep its old text.
	OnUpdateStatus();
	streamButton->setEnabled(!(outputMode == OutputModeRTC && LocalRole() != RoleMaster));
	SetMode("end");
}

// Measures by putting each text and look on the real button and reading its size hint, so padding
// and font of both modes count.
int OutputControlWidget::NeededWidth()
{
	const QString text = streamButton->text();
	// The loop below overwrites text and mode, so both are copied here and put back after it.
	const QByteArray mode = streamButton->property("mode").toByteArray();
	const QString clock = FormatLiveTime(0);
	const struct {
		const char *mode;
		QString text;
	} shown[] = {
	    {"start", QTStr("MasterStart")},
	    {"start", QTStr("SlaveStart")},
	    {"end", QTStr("Cancel")},
	    {"end", QString("%1\n%2").arg(QTStr("MasterStop"), clock)},
	    {"end", QString("%1\n%2").arg(QTStr("SlaveStop"), clock)},
	};
	int width = 0;
	for (const auto &state : shown) {
		SetMode(state.mode);
		streamButton->setText(state.text);
		width = std::max(width, streamButton->sizeHint().width());
	}
	SetMode(mode.constData());
	streamButton->setText(text);
	return std::max(width, outputStatis->NeededWidth());
}

void OutputControlWidget::OnUpdateStatus()
{
	// Taken from the start time and not from counted ticks, so late or lost ticks add no error.
	const qint64 seconds = startTime.secsTo(QDateTime::currentDateTime());
	const char *stopKey = LocalRole() == RoleMaster ? "MasterStop" : "SlaveStop";
	streamButton->setText(QString("%1\n%2").arg(QTStr(stopKey), FormatLiveTime(seconds)));
}

void OutputControlWidget::OnLiveStop()
{
	starting = false;
	if (statusTimer)
		statusTimer->stop();
	if (outputMode == OutputModeRTC && LocalRole() != RoleMaster) {
		streamButton->setText(QTStr("SlaveStart"));
	} else {
		streamButton->setText(QTStr("MasterStart"));
		streamButton->setEnabled(true);
	}
	SetMode("start");
	// Not live: no link is down for the live any more.
	outputStatis->SetLinkDown(false);
	// This must follow the cleared link flag, because SetNetworkState ignores reports while a link
	// is down. It also replaces the testing text that clearing the flag puts up.
	outputStatis->OnRTCNeworkQuality(0);
}
