/*
 * Shows one of two stored texts according to the checked state, as tooltip or caption.
 * UpdateStatus makes the choice, and the overridden handlers call it after the base class has done
 * its part.
 */
#include "StatusButton.h"

StatusButton::StatusButton(QWidget *parent) : QPushButton(parent)
{
	setCheckable(false);
	setAutoDefault(false);
	setCursor(Qt::PointingHandCursor);
}

StatusButton::StatusButton(QWidget *parent, const QString &objectName, const QString &uncheckedText,
			   const QString &checkedText, const QSize &size)
    : StatusButton(parent)
{
	setObjectName(objectName);
	setCheckable(true);
	setChecked(false);
	this->uncheckedText = uncheckedText;
	this->checkedText = checkedText;
	// Set directly, because setChecked ran before the texts were stored.
	setToolTip(uncheckedText);
	setFixedSize(size);
}

StatusButton::StatusButton(QWidget *parent, const QString &objectName, const QString &toolTip,
			   const QSize &size)
    : StatusButton(parent)
{
	setObjectName(objectName);
	setToolTip(toolTip);
	setFixedSize(size);
}

void StatusButton::SetStatusText(const QString &unchecked, const QString &checked)
{
	uncheckedText = unchecked;
	checkedText = checked;
	showAsText = true;
}

void StatusButton::UpdateStatus()
{
	// Without this, a release on a plain button would replace its tooltip with an empty text.
	if (!isCheckable())
		return;
	const QString &text = isChecked() ? checkedText : uncheckedText;
	if (showAsText)
		setText(text);
	else
		setToolTip(text);
}

void StatusButton::checkStateSet()
{
	QPushButton::checkStateSet();
	UpdateStatus();
}

void StatusButton::mouseReleaseEvent(QMouseEvent *event)
{
	// The base handler toggles the button on a click without calling checkStateSet, so the text is
	// refreshed after it.
	QPushButton::mouseReleaseEvent(event);
	UpdateStatus();
}
