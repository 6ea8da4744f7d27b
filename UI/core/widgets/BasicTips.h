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
// placed at the top (0), bottom (1) or centre (2) of the parent. With a duration it stays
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
	// A tip naming a file: format's %1 is the path. A path too long for the parent is
	// elided in its middle so the tip stays inside it; the text's tool tip holds the whole
	// path and its context menu copies it.
	static BasicTips *ShowPathTip(QWidget *parent, const QString &format, const QString &path,
				      int level, int seconds);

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
	// Sets the text of a path tip with as much of the path as fits the parent's width.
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
