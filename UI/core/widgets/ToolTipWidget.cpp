#include "ToolTipWidget.h"
#include "WidgetHelpers.h"

#include <QBitmap>
#include <QCursor>
#include <QFrame>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPolygon>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

namespace
{

// Where the arrow stands, from its side of the pop-up, and how wide it is.
const int arrowInset = 12;
const int arrowWidth = 12;
// The theme's rounding of the panel.
const int cornerRadius = 4;

} // namespace

ToolTipWidget::ToolTipWidget(int arrowKind, QWidget *parent) : QWidget(parent), arrowKind(arrowKind)
{
	setAttribute(Qt::WA_TranslucentBackground, true);
	setAttribute(Qt::WA_NoSystemBackground, true);
	setAttribute(Qt::WA_DeleteOnClose, true);
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
	setFocusPolicy(Qt::StrongFocus);

	panel = new QFrame(this);
	panel->setObjectName("tipsPanel");
	const char *style = arrowKind == 0 ? "topleft" : arrowKind == 1 ? "topright" : nullptr;
	if (style) {
		panel->setProperty("style", QString(style));
		// The pop-up draws the arrow above the panel; the theme finds it by the same name.
		setProperty("style", QString(style));
	}

	label = new QLabel(panel);
	label->setObjectName("tipsLabel");

	auto *column = new QVBoxLayout(this);
	column->setSpacing(0);
	column->setContentsMargins(0, 0, 0, 0);
	column->addWidget(panel, 1, Qt::AlignCenter);

	auto *row = new QHBoxLayout(panel);
	row->setContentsMargins(4, 6, 4, 6);
	row->addWidget(label, 1, Qt::AlignCenter);
}

void ToolTipWidget::SetText(const QString &text)
{
	label->setText(text);
	label->adjustSize();
	QSize size = label->size() + QSize(20, 20);
	panel->setFixedSize(size);
	setFixedSize(size);
	UpdateShape();
}

void ToolTipWidget::SetAutoHide(bool on)
{
	if (on && !hideTimer) {
		hideTimer = new QTimer(this);
		hideTimer->setInterval(300);
		connect(hideTimer, &QTimer::timeout, this, &ToolTipWidget::OnHideTimer);
	} else if (!on && hideTimer) {
		hideTimer->stop();
		delete hideTimer;
		hideTimer = nullptr;
	}
}

void ToolTipWidget::StartHideTimer()
{
	if (hideTimer)
		hideTimer->start();
}

void ToolTipWidget::ShowAt(const QPoint &globalPos)
{
	if (hideTimer)
		hideTimer->stop();
	show();
	move(globalPos);
	activateWindow();
	setFocus(Qt::MouseFocusReason);
}

void ToolTipWidget::OnHideTimer()
{
	if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
		hideTimer->stop();
		hide();
	}
}

void ToolTipWidget::leaveEvent(QEvent *event)
{
	if (hideTimer)
		hide();
	QWidget::leaveEvent(event);
}

void ToolTipWidget::focusOutEvent(QFocusEvent *event)
{
	QWidget::focusOutEvent(event);
	if (!hideTimer)
		close();
}

// Lets the style sheet draw the arrow (its background image) above the panel.
void ToolTipWidget::paintEvent(QPaintEvent *)
{
	PaintStyleSheetBackground(this);
}

// Without a compositor the transparent parts around the arrow and the rounded corners
// would show black: the window is cut to the panel and the arrow instead.
void ToolTipWidget::UpdateShape()
{
	if (arrowKind != 0 && arrowKind != 1) {
		clearMask();
		return;
	}
	QBitmap shape(size());
	shape.fill(Qt::color0);
	QPainter painter(&shape);
	painter.setPen(Qt::NoPen);
	painter.setBrush(Qt::color1);
	painter.drawRoundedRect(QRect(0, arrowHeight, width(), height() - arrowHeight),
				cornerRadius, cornerRadius);
	int left = arrowKind == 0 ? arrowInset : width() - arrowInset - arrowWidth;
	painter.drawPolygon(QPolygon({QPoint(left, arrowHeight), QPoint(left + arrowWidth / 2, 0),
				      QPoint(left + arrowWidth, arrowHeight)}));
	painter.end();
	setMask(shape);
}
