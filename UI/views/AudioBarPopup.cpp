/*
 * Shows a volume popup beside its button while the mouse is near, and builds the widgets such a
 * control needs. One event filter watches both the control and the popup: entering either cancels
 * a pending hide. The static helpers need no instance and are meant for setting up the widgets
 * first.
 */
#include "AudioBarPopup.h"
#include "VolumeFaderControl.h"

#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

AudioBarPopup::AudioBarPopup(QWidget *control_, QWidget *button_, QWidget *popup_)
    : QObject(control_), control(control_), button(button_), popup(popup_)
{
	connect(&hideTimer, &QTimer::timeout, popup, &QWidget::hide);
	control->installEventFilter(this);
	popup->installEventFilter(this);
}

void AudioBarPopup::PreparePopup(QWidget *popup)
{
	// Changing the window flags makes the popup a top-level window and hides it, so this belongs
	// before it is shown.
	popup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	popup->setAttribute(Qt::WA_ShowWithoutActivating);
	// Lets a style sheet paint the background of a plain widget.
	popup->setAttribute(Qt::WA_StyledBackground);
	popup->setFocusPolicy(Qt::NoFocus);
	popup->setFixedSize(117, 32);
}

VolumeFaderControl *AudioBarPopup::CreateFaderPopup(obs_source *source, QWidget *control)
{
	auto *popup = new VolumeFaderControl(source, control);
	popup->setObjectName("volumePopup");
	// Margins of 9 leave 99 x 14 of the fixed 117 x 32 for the fader.
	popup->setContentsMargins(9, 9, 9, 9);
	PreparePopup(popup);
	return popup;
}

QPushButton *AudioBarPopup::CreateVolumeButton(QWidget *control, bool checked)
{
	auto *button = new QPushButton(control);
	button->setObjectName("volumeButton");
	button->setCheckable(true);
	// Set before the caller can connect to the button, so the initial state triggers no handler.
	button->setChecked(checked);
	button->setFixedSize(36, 36);
	button->setCursor(Qt::PointingHandCursor);
	auto *layout = new QVBoxLayout(control);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(button);
	return button;
}

void AudioBarPopup::ShowPopup()
{
	// The popup is a window, so it needs screen coordinates, worked out anew at each showing. With
	// a 36-pixel button it starts 46 pixels from the button's left edge.
	popup->move(button->mapToGlobal(QPoint(button->width() + 10, 0)));
	popup->show();
}

bool AudioBarPopup::eventFilter(QObject *watched, QEvent *event)
{
	const QEvent::Type type = event->type();
	if (watched == control) {
		if (type == QEvent::Enter) {
			hideTimer.stop();
			ShowPopup();
		} else if (type == QEvent::Leave) {
			// The delay gives the mouse time to cross the 10-pixel gap to the popup, whose Enter
			// then stops the timer.
			hideTimer.start(kHideDelayMs);
		}
	} else if (watched == popup) {
		if (type == QEvent::Enter)
			hideTimer.stop();
		else if (type == QEvent::Leave)
			popup->hide();
	}
	return QObject::eventFilter(watched, event);
}
