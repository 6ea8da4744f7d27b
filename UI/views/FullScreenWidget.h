#pragma once

#include <QDialog>
#include <QPointer>

class QBoxLayout;
class QHBoxLayout;
class StatusButton;

// A class view with a control bar of its own, which the full-screen view hides while it
// holds the view and shows again when it gives it back; the keys that turn pages in the
// full screen, where the bar is away, reach it as steps forward (1) or back (-1).
class ClassViewControlBar
{
public:
	virtual void OnShowControl(bool show) = 0;
	virtual void TurnPage(int step) = 0;

protected:
	~ClassViewControlBar() = default;
};

// The class in full screen: the window's class view on the left and a vertical strip of
// video tiles on the right, with two floating buttons at the class view's right edge, one
// in its middle that hides the strip and one in its top corner that leaves full screen. It borrows the class view, its layout and (through the strip) the main view
// from the window and gives them back when it is destroyed; a class view with a control
// bar (ClassViewControlBar) has it hidden meanwhile and gets the page keys pressed anywhere
// in the full screen: Right, Down, PageDown and Space forward, Left, Up, PageUp and
// Backspace (or Shift with Space) back. While open it toasts the local user's own mute and
// access changes over the class view.
class FullScreenWidget : public QDialog
{
	Q_OBJECT

public:
	// Makes the strip of tiles: (host layout, main view, parent) -> the strip, which takes
	// the main view out of the host layout while it lives and puts it back when deleted.
	// The vertical tile strip (VViewContainWidget) unless another maker is set; null sets
	// it back. A maker that returns null leaves the class view the screen alone.
	using StripFactory = QWidget *(*)(QBoxLayout *hostLayout, QWidget *mainView,
					  QWidget *parent);
	static void SetStripFactory(StripFactory factory);

	FullScreenWidget(QBoxLayout *classViewLayout, QWidget *classView, QBoxLayout *hostLayout,
			 QWidget *mainView, QWidget *parent = nullptr);
	~FullScreenWidget() override;

	// The page step of a key: 1 forward, -1 back, 0 for a key that turns no page.
	static int PageStep(int key, Qt::KeyboardModifiers modifiers);

	QWidget *Strip() const { return strip; }

public slots:
	// The strip calls it on its parent when its tiles change; nothing to do here.
	void OnVideoViewChange() {}
	void OnHideVideoView();
	void OnExitFull();
	void OnLocalMuteVideo(bool muted);
	void OnLocalMuteAudio(bool muted);
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void showEvent(QShowEvent *event) override;
	void changeEvent(QEvent *event) override;
	void paintEvent(QPaintEvent *event) override;

private:
	// Sizes the panes (on resize) and moves the floating buttons beside the strip, or to
	// the screen's right edge while the strip is hidden.
	void PlacePanes(bool resizePanes);

	static const int stripWidth = 225;
	QBoxLayout *hostLayout;
	QBoxLayout *classViewLayout;
	QHBoxLayout *ownLayout;
	QWidget *classView;
	StatusButton *hideViewBtn;
	StatusButton *exitFullBtn;
	QPointer<QWidget> strip;
	QObject *pageKeys = nullptr;
	bool localVideoMuted = false;
	bool localAudioMuted = false;
	int localAccessLevel = 0;
};
