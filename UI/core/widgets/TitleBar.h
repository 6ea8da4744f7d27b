#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The title bar of the main windows: version, channel, the channel's title (elided), the
// live and local-recording labels, and the buttons of the window (output mode, devices,
// help, settings, share, always on top, minimize, maximize, close). Minimize and close act
// on the owner; the others are told by the bar's signals, which the owner connects to what
// they mean. Dragging it moves the owner; a double click maximizes or restores. What shows
// depends on the room client's login data.
class TitleBar : public QWidget
{
	Q_OBJECT

public:
	explicit TitleBar(QWidget *parent = nullptr);

	void InitConnections(QWidget *owner, const QString &channelTitle,
			     const QString &channelNumber);
	void OnLiveBegin();
	void OnLiveStop();
	// While live with a link the class depends on down, the live label says the live is
	// reconnecting instead of live.
	void SetLinkDown(bool down);
	void UpdateForMode(int value);
	// Where the share pop-up opens: under this button.
	QWidget *ShareButton() const;

	// The width that everything but the title needs.
	static const int reservedWidth = 725;
	// The widest an elided title gets.
	static const int maxElidedWidth = 276;

signals:
	void SelectModeClicked();
	void DeviceSettingsClicked();
	void HelperClicked();
	void SystemSettingsClicked();
	void ShareWatchClicked();
	// With the button's new check state.
	void AlwaysOnTopClicked(bool checked);
	// The maximize button toggled (by a click or a double click on the bar).
	void MaximizeToggled(bool maximized);

protected:
	void resizeEvent(QResizeEvent *event) override;
	void mousePressEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	void BuildButtons(class QHBoxLayout *row);
	void UpdateSelectModeVisible();
	void ElideChannelTitle();
	void SetLive(bool live);

	QWidget *owner = nullptr;
	QLabel *versionLabel = nullptr;
	QString channelTitle;
	QLabel *titleName = nullptr;
	QLabel *liveLabel = nullptr;
	QLabel *channelLabel = nullptr;
	QLabel *recordLabel = nullptr;
	QPushButton *selectModeBtn = nullptr;
	QPushButton *devicesBtn = nullptr;
	QPushButton *helperBtn = nullptr;
	QPushButton *settingsBtn = nullptr;
	QPushButton *shareWatchBtn = nullptr;
	QPushButton *alwaysOnTopBtn = nullptr;
	QPushButton *minimizeBtn = nullptr;
	QPushButton *maximizeBtn = nullptr;
	QPushButton *closeBtn = nullptr;
	QPoint pressOffset;
	QString channelNumber;
	bool pressed = false;
	bool live = false;
	bool linkDown = false;
};
