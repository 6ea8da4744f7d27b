/*
 * Shows a borrowed class view beside a strip of video tiles on a whole screen, and undoes the
 * borrowing when destroyed. The constructor moves the class view into the dialog's own layout, has
 * the strip factory take the main view, and installs two event filters. The filter on the dialog
 * itself shows and places the floating buttons as the dialog is shown and resized; the
 * application-wide one turns page keys into steps for the class view. Engine events arrive at the
 * OnLocal slots, which compare them with the state last seen and show a tip on a change.
 */
#include "FullScreenWidget.h"

#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "StatusButton.h"
#include "VViewContainWidget.h"
#include "WidgetHelpers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace
{

// Each name is also the name of a slot of FullScreenWidget; keep the two in step.
const char *const kFullScreenEvents[] = {
    "OnLocalMuteVideo",
    "OnLocalMuteAudio",
    "OnLocalMasterAccess",
    "OnLocalDrawAccess",
};

// Shared by all dialogs and read in the constructor, so a change affects the next dialog opened
// and not one already showing.
FullScreenWidget::StripFactory stripFactory = &VViewContainWidget::MakeStrip;

// The buttons float over the class view as windows of their own.
void MakeFloating(QWidget *button)
{
	button->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	button->setAttribute(Qt::WA_TranslucentBackground);
	button->setAttribute(Qt::WA_NoSystemBackground);
}

void ShowControlBar(QWidget *classView, bool show)
{
	// A class view that does not implement ClassViewControlBar is left as it is.
	if (auto *bar = dynamic_cast<ClassViewControlBar *>(classView))
		bar->OnShowControl(show);
}

// Hands the class view the page keys pressed in any of the dialog's own widgets, before
// the widget with the keyboard (the class view's web page among them, or a floating
// button) keeps them.
class PageKeyFilter : public QObject
{
public:
	PageKeyFilter(QWidget *dialog, QWidget *classView)
	    : QObject(dialog), dialog(dialog), classView(classView)
	{
	}

protected:
	// Sees the key presses of the whole application, hence the ownership check first. Returning
	// true consumes the key, so the focused widget never gets it; a key that turns no page, or a
	// class view without a control bar, lets the event go on as usual.
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (event->type() != QEvent::KeyPress || !IsOwnWidget(watched))
			return false;
		auto *key = static_cast<QKeyEvent *>(event);
		const int step = FullScreenWidget::PageStep(key->key(), key->modifiers());
		auto *bar = dynamic_cast<ClassViewControlBar *>(classView);
		if (step == 0 || !bar)
			return false;
		bar->TurnPage(step);
		return true;
	}

private:
	// The dialog, a widget in it, or one of its floating buttons (windows of their own).
	bool IsOwnWidget(QObject *watched) const
	{
		if (!watched->isWidgetType())
			return false;
		// parentWidget() also crosses window borders, so the climb from a floating button, a
		// window of its own, still ends at the dialog.
		for (QWidget *widget = static_cast<QWidget *>(watched); widget;
		     widget = widget->parentWidget())
			if (widget == dialog)
				return true;
		return false;
	}

	QWidget *dialog;
	QWidget *classView;
};

} // namespace

void FullScreenWidget::SetStripFactory(StripFactory factory)
{
	stripFactory = factory ? factory : &VViewContainWidget::MakeStrip;
}

FullScreenWidget::FullScreenWidget(QBoxLayout *classViewLayout, QWidget *classView,
				   QBoxLayout *hostLayout, QWidget *mainView, QWidget *parent)
    : QDialog(parent), hostLayout(hostLayout), classViewLayout(classViewLayout),
      ownLayout(new QHBoxLayout), classView(classView)
{
	setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
	ClearLayoutWidgets(classViewLayout);
	classView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	ShowControlBar(classView, false);

	if (stripFactory)
		strip = stripFactory(hostLayout, mainView, this);
	if (strip)
		strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

	hideViewBtn = new StatusButton(this, QStringLiteral("hideViewBtn"), QTStr("HideVideoView"),
				       QTStr("ShowVideoView"), QSize(8, 60));
	exitFullBtn = new StatusButton(this, QStringLiteral("exitFullBtn"), QTStr("ExitFullScreen"),
				       QSize(36, 36));
	MakeFloating(hideViewBtn);
	MakeFloating(exitFullBtn);

	ownLayout->setSpacing(0);
	ownLayout->setContentsMargins(0, 0, 0, 0);
	ownLayout->addWidget(classView);
	if (strip)
		ownLayout->addWidget(strip);
	// Makes the class view and the strip children of the dialog, which IsOwnWidget relies on to
	// recognise keys pressed in them.
	setLayout(ownLayout);

	classView->setFocus(Qt::OtherFocusReason);
	// Installed before the dialog is shown, because eventFilter needs the Show and Resize events
	// to bring up the buttons and size the panes. Both buttons must exist by then.
	installEventFilter(this);
	pageKeys = new PageKeyFilter(this, classView);
	qApp->installEventFilter(pageKeys);
	// The screen of the window the class view came from, also where no window manager
	// carries out the full-screen state.
	if (QScreen *screen = classView->screen())
		setGeometry(screen->geometry());
	showFullScreen();

	connect(hideViewBtn, &QPushButton::clicked, this, &FullScreenWidget::OnHideVideoView);
	connect(exitFullBtn, &QPushButton::clicked, this, &FullScreenWidget::OnExitFull);

	// The starting state is read before subscribing, so an event that merely repeats it shows no
	// tip.
	if (SharedUserPtr local = RoomClient::LocalUser()) {
		localAccessLevel = local->UserAccessLevel();
		localVideoMuted = local->IsVideoMute();
		localAudioMuted = local->IsAudioMute();
	}
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *name : kFullScreenEvents)
			hub->Subscribe(name, this);
	}
}

FullScreenWidget::~FullScreenWidget()
{
	qApp->removeEventFilter(pageKeys);
	// The strip gives the main view back to the window's host layout.
	delete strip;
	// The class view must leave this layout and be added to the window's again here: as a child
	// still held by the dialog, it would be deleted with it.
	ClearLayoutWidgets(ownLayout);
	classViewLayout->addWidget(classView);
	ShowControlBar(classView, true);
}

void FullScreenWidget::PlacePanes(bool resizePanes)
{
	// The buttons are windows of their own, so they are moved in global coordinates, counted from
	// the dialog's top left corner.
	QPoint origin = mapToGlobal(QPoint(0, 0));
	QScreen *screen = QGuiApplication::screenAt(origin);
	if (!screen)
		screen = QGuiApplication::primaryScreen();
	int screenWidth = screen ? screen->geometry().width() : width();
	// x0 is the right edge of the class view's area, from which both buttons are placed. On a
	// screen 1920 wide it is 1920 - 225 = 1695 with the strip shown and 1920 with it hidden.
	int x0 = hideViewBtn->isChecked() ? screenWidth : screenWidth - stripWidth;
	if (resizePanes) {
		classView->setFixedSize(x0, height());
		if (strip)
			strip->setFixedSize(stripWidth, height());
	}
	hideViewBtn->move(origin.x() + x0 - hideViewBtn->width(),
			  origin.y() + (height() - hideViewBtn->height()) / 2);
	// In the top corner: the class view's page shows its caption, its pager and the
	// teacher's name along its bottom edge, and the button would cover the name there.
	exitFullBtn->move(origin.x() + x0 - exitFullBtn->width() - 18, origin.y() + 10);
}

void FullScreenWidget::OnHideVideoView()
{
	if (strip)
		strip->setVisible(!hideViewBtn->isChecked());
	PlacePanes(false);
}

void FullScreenWidget::OnExitFull()
{
	close();
}

int FullScreenWidget::PageStep(int key, Qt::KeyboardModifiers modifiers)
{
	switch (key) {
	case Qt::Key_Right:
	case Qt::Key_Down:
	case Qt::Key_PageDown:
		return 1;
	case Qt::Key_Space:
		// Space is the one key whose direction depends on a modifier; the others ignore them.
		return modifiers & Qt::ShiftModifier ? -1 : 1;
	case Qt::Key_Left:
	case Qt::Key_Up:
	case Qt::Key_PageUp:
	case Qt::Key_Backspace:
		return -1;
	default:
		return 0;
	}
}

bool FullScreenWidget::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == this) {
		switch (event->type()) {
		case QEvent::KeyRelease:
			if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
				close();
				return true;
			}
			break;
		case QEvent::Show:
			hideViewBtn->show();
			exitFullBtn->show();
			break;
		case QEvent::Resize:
			// The panes have fixed sizes, so they must be set again whenever the dialog's size
			// changes.
			PlacePanes(true);
			break;
		default:
			break;
		}
	}
	return QDialog::eventFilter(watched, event);
}

void FullScreenWidget::showEvent(QShowEvent *)
{
	// A full-screen window that keeps a border, where the platform offers it.
	using SetHasBorder = void (*)(QWindow *, bool);
	auto function = reinterpret_cast<SetHasBorder>(
	    QGuiApplication::platformFunction("WindowsSetHasBorderInFullScreen"));
	if (function && windowHandle())
		function(windowHandle(), true);
}

void FullScreenWidget::changeEvent(QEvent *event)
{
	QWidget::changeEvent(event);
}

void FullScreenWidget::paintEvent(QPaintEvent *event)
{
	PaintStyleSheetBackground(this);
	QDialog::paintEvent(event);
}

void FullScreenWidget::OnLocalMuteVideo(bool muted)
{
	// Events that repeat the known state are dropped, so a tip appears once per change.
	if (muted == localVideoMuted)
		return;
	localVideoMuted = muted;
	BasicTips::ShowTips(classView, QTStr(muted ? "CaptureVideoMuted" : "CaptureVideoOpend"),
			    muted ? TipInfo : TipSuccess);
}

void FullScreenWidget::OnLocalMuteAudio(bool muted)
{
	if (muted == localAudioMuted)
		return;
	localAudioMuted = muted;
	BasicTips::ShowTips(classView, QTStr(muted ? "RecordAudioMuted" : "RecordAudioOpend"),
			    muted ? TipInfo : TipSuccess);
}

void FullScreenWidget::OnLocalMasterAccess(int level)
{
	// localAccessLevel is shared with OnLocalDrawAccess: whichever slot gets a new level first
	// stores it and shows its tip, and the other then stays silent for that same level.
	if (level == localAccessLevel)
		return;
	localAccessLevel = level;
	BasicTips::ShowDefaultTips(classView,
				   QTStr(level == 3 ? "HasMasterAccess" : "DelMasterAccess"));
}

void FullScreenWidget::OnLocalDrawAccess(int level)
{
	if (level == localAccessLevel)
		return;
	localAccessLevel = level;
	BasicTips::ShowDefaultTips(classView, QTStr(level == 1 ? "HasDrawAccess" : "DelDrawAcess"));
}
