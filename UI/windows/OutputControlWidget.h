#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class OutputStatisWidget;
class QPushButton;
class QTimer;

// What the output control asks of the window it sits in before it starts or stops the
// live: false vetoes it.
class OutputControlHost
{
public:
	virtual bool CanStartLive() = 0;
	virtual bool CanStopLive() = 0;

protected:
	~OutputControlHost() = default;
};

// The live control at the bottom of the main window's left column: the one button that
// starts and stops publishing (and calls off a start until the live begins), with the live
// clock on it while live, and the statistics line below. The main window calls OnLiveStart
// and OnLiveStop from "OnRoomStart" and "OnRoomStop"; its host may veto a start or a stop.
// GUI thread.
class OutputControlWidget : public QWidget
{
	Q_OBJECT

public:
	explicit OutputControlWidget(QWidget *parent = nullptr);
	~OutputControlWidget() override;

	// Without a host nothing is vetoed.
	void SetHost(OutputControlHost *host);
	void OnLiveStart(qint64 elapsedMs);
	void OnLiveStop();

	// "%1:%2:%3" of whole seconds, each part at least two digits.
	static QString FormatLiveTime(qint64 seconds);
	// The width the control needs to show any of its texts whole: the button's, in its
	// look for each, and the network line's.
	int NeededWidth();

	QPushButton *StreamButton() const { return streamButton; }
	OutputStatisWidget *Statis() const { return outputStatis; }

signals:
	// The engine reports its resources overloaded while live.
	void HighResourceUsage();

public slots:
	void on_streamButton_clicked();
	void OnUpdateStatus();

private:
	int LocalRole() const;
	void SetMode(const char *mode);
	// Between a start handed to the room client and its "OnRoomStart" or "OnRoomStop":
	// the button reads "Cancel" and calls the start off.
	void ShowCancel();

	QPushButton *streamButton = nullptr;
	OutputStatisWidget *outputStatis = nullptr;
	QPointer<QTimer> statusTimer;
	QDateTime startTime;
	int userRole = 0;
	int outputMode = 0;
	OutputControlHost *host = nullptr;
	bool starting = false;
};
