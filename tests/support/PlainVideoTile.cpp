/*
 * Builds a video tile from two nested native windows: the tile fills itself with one dark colour,
 * and the overlay child carries the labels and buttons above it. A mask cuts the overlay to the
 * rectangles of its contents and is worked out again on a resize and when the buttons come or go.
 * The pointer's place is handed in from outside and decides through the tile whether the overlay
 * shows its buttons. Two free functions deal with the X server itself.
 */
#include "PlainVideoTile.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>
#include <QX11Info>

#include <X11/Xlib.h>

class PlainVideoTile::Overlay : public QWidget
{
public:
	Overlay(const QString &name_, int buttonCount, QWidget *parent)
	    : QWidget(parent), name(name_)
	{
		// Without this, making the overlay native would make its ancestors native too.
		setAttribute(Qt::WA_DontCreateNativeAncestors);
		setAttribute(Qt::WA_NativeWindow);
		access = new QLabel(QStringLiteral("Speaker"), this);
		level = new QLabel(this);
		level->setFixedSize(20, 20);
		label = new QLabel(this);
		label->setTextFormat(Qt::PlainText);
		label->setFixedHeight(24);
		// The layout ignores the text's width, so a long name cannot hold the tile wide; it is
		// elided to the width left over.
		label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
		buttons = new QWidget(this);
		auto *buttonRow = new QHBoxLayout(buttons);
		buttonRow->setContentsMargins(0, 0, 0, 0);
		for (int i = 0; i < buttonCount; ++i)
			buttonRow->addWidget(
			    new QPushButton(QStringLiteral("B%1").arg(i), buttons));
		buttons->hide();

		auto *layout = new QVBoxLayout(this);
		layout->setContentsMargins(2, 2, 2, 2);
		layout->addWidget(access, 0, Qt::AlignLeft | Qt::AlignTop);
		layout->addStretch();
		layout->addWidget(buttons, 0, Qt::AlignCenter);
		layout->addStretch();
		auto *bottom = new QHBoxLayout;
		bottom->addWidget(level);
		bottom->addWidget(label, 1);
		layout->addLayout(bottom);
	}

	void ShowButtons(bool shown)
	{
		if (buttons->isVisible() == shown)
			return;
		buttons->setVisible(shown);
		// setVisible only posts a layout request; the mask needs the buttons' new geometry now.
		layout()->activate();
		UpdateMask();
	}

protected:
	// The layout has placed the children by the time the resize comes here.
	void resizeEvent(QResizeEvent *) override
	{
		// Elides from the full name each time, so a tile that grows again gets its text back.
		label->setText(
		    QFontMetrics(label->font()).elidedText(name, Qt::ElideRight, label->width()));
		UpdateMask();
	}

private:
	void UpdateMask()
	{
		const QFontMetrics metrics(label->font());
		QRect text = label->geometry();
		// The mask follows the text, not the label: in a 200 pixel label, a text of 60 keeps 68
		// pixels and one of 196 is capped at 200.
		text.setWidth(qMin(text.width(),
				   metrics.size(Qt::TextSingleLine, label->text()).width() + 8));
		QRegion region = QRegion(access->geometry()) + level->geometry() + text;
		// isHidden() tells the buttons' own state even while the tile is not on the screen yet,
		// when isVisible() would be false either way.
		if (!buttons->isHidden())
			region += buttons->geometry();
		setMask(region & rect());
	}

	QString name;
	QLabel *access;
	QLabel *level;
	QLabel *label;
	QWidget *buttons;
};

PlainVideoTile::PlainVideoTile(const QString &name, int buttons, QWidget *parent) : QWidget(parent)
{
	setAttribute(Qt::WA_StaticContents);
	// Qt no longer clears the background, so paintEvent has to cover the whole widget.
	setAttribute(Qt::WA_NoSystemBackground);
	setAttribute(Qt::WA_OpaquePaintEvent);
	setAttribute(Qt::WA_DontCreateNativeAncestors);
	setAttribute(Qt::WA_NativeWindow);
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	overlay = new Overlay(name, buttons, this);
	layout->addWidget(overlay);
}

void PlainVideoTile::ShowButtonsIfHovered(const QPoint &cursor)
{
	overlay->ShowButtons(isVisible() && rect().contains(mapFromGlobal(cursor)));
}

void PlainVideoTile::paintEvent(QPaintEvent *)
{
	QPainter(this).fillRect(rect(), QColor(0x20, 0x22, 0x28));
}

pid_t DisplayServerPid()
{
	// ":99" or ":99.0": the server's lock file holds its pid.
	const QByteArray display = qgetenv("DISPLAY");
	const int colon = display.indexOf(':');
	if (colon < 0)
		return -1;
	// ":99.0" becomes "99.0", then "99", and the file is /tmp/.X99-lock.
	const QByteArray number = display.mid(colon + 1).split('.').value(0);
	QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(QString::fromLatin1(number)));
	if (!lock.open(QIODevice::ReadOnly))
		return -1;
	bool ok = false;
	// The pid is padded with blanks and ends in a newline, hence the trim.
	const pid_t pid = pid_t(lock.readAll().trimmed().toInt(&ok));
	return ok && pid > 0 ? pid : -1;
}

void SyncWithDisplayServer()
{
	// False keeps the events already queued for Qt; True would throw them away.
	if (Display *display = QX11Info::display())
		XSync(display, False);
}
