/*
 * Builds a title strip whose close button and mouse drags act on an owner widget, first the
 * parent, then whichever widget SetTitle names. A press stores the cursor's place inside the
 * owner, and moves use it unless the window manager takes the drag over. The release ends the
 * drag.
 */
#include "CustomTitle.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

CustomTitle::CustomTitle(QWidget *parent) : QWidget(parent), owner(parent)
{
	auto *outer = new QVBoxLayout(this);
	outer->setSpacing(0);
	outer->setContentsMargins(0, 0, 0, 0);

	auto *background = new QWidget(this);
	background->setObjectName("titleBg");
	outer->addWidget(background);

	titleLabel = new QLabel(background);
	titleLabel->setObjectName("titleLabel");
	// A web dialog's title is its page's.
	titleLabel->setTextFormat(Qt::PlainText);

	closeBtn = new QPushButton(background);
	closeBtn->setObjectName("close");
	closeBtn->setFixedSize(24, 24);
	closeBtn->setToolTip(QTStr("Close"));
	// Push buttons in a QDialog are auto-default, so without these lines Enter could press the
	// close button.
	closeBtn->setAutoDefault(false);
	closeBtn->setDefault(false);
	closeBtn->setFocusPolicy(Qt::NoFocus);
	closeBtn->setCursor(Qt::PointingHandCursor);

	auto *row = new QHBoxLayout(background);
	row->setSpacing(8);
	row->setContentsMargins(16, 0, 8, 0);
	row->addWidget(titleLabel, 1);
	row->addStretch();
	row->addWidget(closeBtn);

	if (owner)
		connect(closeBtn, &QPushButton::clicked, owner, &QWidget::close);
}

void CustomTitle::SetTitle(QWidget *newOwner, const QString &text)
{
	titleLabel->setText(text);
	owner = newOwner;
	if (owner && !text.isEmpty())
		owner->setWindowTitle(text);
	// Drops the connection to the previous owner; otherwise a second call would close that one
	// too.
	disconnect(closeBtn, &QPushButton::clicked, nullptr, nullptr);
	if (owner)
		connect(closeBtn, &QPushButton::clicked, owner, &QWidget::close);
}

void CustomTitle::SetCloseButtonVisible(bool visible)
{
	closeBtn->setVisible(visible);
}

void CustomTitle::mousePressEvent(QMouseEvent *event)
{
	if (owner) {
		pressed = true;
		// With the owner at (100, 50), a press at (130, 60) stores (30, 10); moving the cursor to
		// (230, 160) then puts the owner at (200, 150).
		pressOffset = owner->mapFromGlobal(event->globalPos());
	}
	QWidget::mousePressEvent(event);
}

void CustomTitle::mouseMoveEvent(QMouseEvent *event)
{
	if (owner && pressed && (event->buttons() & Qt::LeftButton)) {
		// A window manager takes the drag over (and keeps the release to itself).
		if (TryStartSystemMove(owner->window()))
			pressed = false;
		else
			owner->move(event->globalPos() - pressOffset);
	}
	QWidget::mouseMoveEvent(event);
}

void CustomTitle::mouseReleaseEvent(QMouseEvent *event)
{
	pressed = false;
	QWidget::mouseReleaseEvent(event);
}

// Lets the style sheet paint the strip's own background and border.
void CustomTitle::paintEvent(QPaintEvent *)
{
	PaintStyleSheetBackground(this);
}
