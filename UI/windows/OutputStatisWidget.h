#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
struct os_cpu_usage_info;

// The statistics line under the live button: the network state (icon and text) of the CDN
// or RTC stream and, in a small panel that floats beside it while the mouse is over it,
// the processor load and the dropped frames. Hears "OnCDNStreamStats" and
// "OnRTCNeworkQuality" at the hub. GUI thread.
class OutputStatisWidget : public QWidget
{
	Q_OBJECT

public:
	explicit OutputStatisWidget(QWidget *parent = nullptr);
	~OutputStatisWidget() override;

	// The text key and icon level of a network quality 0 (not live) to 4; false outside.
	static bool QualityState(int quality, const char *&textKey, int &level);

	// While the links the class depends on are down the line says so, whatever the
	// statistics report; once they are back it tests again until the next report.
	void SetLinkDown(bool down);
	bool LinkDown() const { return linkDown; }

	QString NetworkText() const;
	// The width the line needs to show any of its network texts whole.
	int NeededWidth();
	int CongestLevel() const;
	QWidget *Panel() const { return statisWidget; }
	QString CpuText() const;
	QString FramesText() const;

signals:
	// The statistics say the computer's resources are overloaded.
	void HighResourceUsage();

public slots:
	void OnCDNStreamStats(double bandWidth, double dropedFrames, bool IsHighResouce,
			      int Congestion);
	void OnRTCNeworkQuality(int level);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void SetNetworkState(int level, const QString &text);
	void UpdateCpuUsage();

	os_cpu_usage_info *cpuInfo = nullptr;
	QLabel *networkStatus = nullptr;
	QLabel *networkLabel = nullptr;
	QWidget *statisWidget = nullptr;
	QLabel *cpuUsageLabel = nullptr;
	QLabel *frameUsageLabel = nullptr;
	QTimer hideTimer;
	QTimer cpuTimer;
	bool linkDown = false;
};
