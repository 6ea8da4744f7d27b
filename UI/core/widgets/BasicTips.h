#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QPropertyAnimation;
class QTimer;

// A tip's look in the theme: its colours and icon.
enum TipLevel {
	TipPlain = 0, // no icon
	TipInfo = 1,
	TipSuccess = 2,
	TipWarning = 3,
	TipError = 4,
};

// A toast over a parent widget: optional icon, one line of text, optional close button,
// placed at the top (0), bottom (1) or centre (2) of the parent. While the parent's window
// is hidden and another stands in for it (WindowStandIn), the toast goes just under the
// stand-in instead, whatever the position. With a duration it stays
// a second, then fades out over that duration, closes and deletes itself. The level
// (TipLevel) chooses its look in the theme.
class BasicTips : public QWidget
{
	Q_OBJECT

public:
	BasicTips(QWidget *parent, const QString &text, int level, int position, int seconds,
		  bool hoverPause, bool showClose, bool followWindow);
	~BasicTips() override;

	// Each creates a tip on parent, shows it and returns it. The tip deletes itself when
	// it closes: keep the pointer in a QPointer.
	static BasicTips *ShowDefaultTips(QWidget *parent, const QString &text);
	static BasicTips *ShowTips(QWidget *parent, const QString &text, int level);
	static BasicTips *ShowTipsEx(QWidget *parent, const QString &text, int level, int position,
				     int seconds, bool hoverPause, bool showClose,
				     bool followWindow);
	// A tip naming a file or an address: format's %1 is the path, shown whole. A text too
	// long for the parent wraps (a path between its folders) so the tip stays inside it;
	// the text's tool tip holds the whole path and its context menu copies it. With
	// folderButton the tip offers "Open folder", which opens the file's folder on the
	// desktop.
	static BasicTips *ShowPathTip(QWidget *parent, const QString &format, const QString &path,
				      int level, int seconds, bool folderButton);

	void UpdatePosition(int position);
	void StartFadeOut();
	void RestoreOpacity();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void enterEvent(QEvent *event) override;
	void leaveEvent(QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;

private:
	void StopFading();
	// Sets the text of a path tip, wrapped to the parent's width where it is too long.
	void FitPath();

	QString pathFormat;
	QString path;
	int chromeWidth = -1;

	std::shared_ptr<QPropertyAnimation> fadeAnimation;
	bool hoverPause = false;
	int position = 0;
	int durationMs = 0;
	QPointer<QWidget> followedWindow;
	QTimer *delayTimer = nullptr;
};
