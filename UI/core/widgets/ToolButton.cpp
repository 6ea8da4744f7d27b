/*
 * Swaps a tool button's icon as its state and the pointer change. The button is its own event
 * filter, so the icon is chosen before the button handles the event; the toggled signal covers
 * changes made by the program. RestingIcon picks the icon for when the pointer is away, and the
 * filter itself picks the hover icons.
 */
#include "ToolButton.h"

#include <QEvent>

ToolButton::ToolButton(QWidget *parent) : QToolButton(parent)
{
	installEventFilter(this);
	setCursor(Qt::PointingHandCursor);
	// A checked state set by the program shows the resting icon of that state.
	connect(this, &QToolButton::toggled, this, [this](bool checked) {
		if (isCheckable())
			setIcon(checked ? checkedIcon : normalIcon);
	});
}

void ToolButton::SetIcons(const QString &normalFile, const QString &hoverFile)
{
	normalIcon = QIcon();
	normalHoverIcon = QIcon();
	normalIcon.addFile(normalFile, QSize(), QIcon::Normal, QIcon::Off);
	normalHoverIcon.addFile(hoverFile, QSize(), QIcon::Normal, QIcon::Off);
	// Shown whatever the current state, so the setters for checked and disabled icons are best
	// called afterwards.
	setIcon(normalIcon);
}

void ToolButton::SetIcons(const QIcon &normal, const QIcon &hover)
{
	normalIcon = normal;
	normalHoverIcon = hover;
	setIcon(normalIcon);
}

void ToolButton::SetCheckedIcons(const QString &checkedFile, const QString &checkedHoverFile)
{
	checkedIcon = QIcon();
	checkedHoverIcon = QIcon();
	checkedIcon.addFile(checkedFile, QSize(), QIcon::Normal, QIcon::Off);
	checkedHoverIcon.addFile(checkedHoverFile, QSize(), QIcon::Normal, QIcon::Off);
	// As when the program checks it: the resting icon, also under the pointer.
	if (isEnabled() && isCheckable() && isChecked())
		setIcon(RestingIcon());
}

void ToolButton::SetDisabledIcon(const QString &file)
{
	disabledIcon = QIcon();
	disabledIcon.addFile(file, QSize(), QIcon::Normal, QIcon::Off);
	if (!isEnabled())
		setIcon(RestingIcon());
}

const QIcon &ToolButton::RestingIcon() const
{
	// Disabled takes precedence over checked: a checked button that is disabled shows the disabled
	// icon.
	if (!isEnabled())
		return disabledIcon;
	if (isCheckable() && isChecked())
		return checkedIcon;
	return normalIcon;
}

bool ToolButton::eventFilter(QObject *watched, QEvent *event)
{
	if (watched != this)
		return QToolButton::eventFilter(watched, event);

	switch (event->type()) {
	case QEvent::Show:
	case QEvent::Leave:
	// Enabling the button under the pointer gives the resting icon; the hover icon returns with
	// the next Enter.
	case QEvent::EnabledChange:
		setIcon(RestingIcon());
		break;
	case QEvent::Enter:
		if (!isEnabled())
			setIcon(disabledIcon);
		else if (isCheckable() && isChecked())
			setIcon(checkedHoverIcon);
		else
			setIcon(normalHoverIcon);
		break;
	case QEvent::MouseButtonRelease:
		// The release comes before the toggle: show the state the button enters.
		if (isCheckable())
			setIcon(isChecked() ? normalIcon : checkedIcon);
		break;
	default:
		break;
	}
	// The base filter does not consume the event, so the button still handles it, including the
	// toggle.
	return QToolButton::eventFilter(watched, event);
}
