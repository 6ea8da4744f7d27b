#include "EmptyPlaceholder.h"

#include <QFontMetrics>
#include <QIcon>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

const int fullIconSide = 96;
const int smallestIconSide = 16;
const int margin = 8;

} // namespace

EmptyPlaceholder::EmptyPlaceholder(const QString &iconPath, const QString &text, QWidget *parent)
    : QWidget(parent), fullText(text), button(new QToolButton(this))
{
	setObjectName("videoEmptyWidget");
	setAttribute(Qt::WA_TransparentForMouseEvents);
	setAttribute(Qt::WA_StyledBackground);

	button->setObjectName("videoEmpty");
	button->setIconSize(QSize(fullIconSide, fullIconSide));
	button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	button->setText(text);
	button->setIcon(QIcon(iconPath));
	button->setAccessibleName(text);

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(margin, margin, margin, margin);
	layout->addWidget(button, 0, Qt::AlignCenter);
}

QString EmptyPlaceholder::WrappedText(const QString &text, const QFontMetrics &metrics, int width,
				      int maxLines)
{
	if (width <= 0 || maxLines <= 0)
		return QString();
	const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
	QStringList lines;
	QString line;
	int next = 0;
	for (; next < words.size(); ++next) {
		const QString &word = words[next];
		if (line.isEmpty()) {
			line = word;
			continue;
		}
		const QString joined = line + QLatin1Char(' ') + word;
		if (metrics.horizontalAdvance(joined) <= width) {
			line = joined;
			continue;
		}
		lines << line;
		line = word;
		if (lines.size() == maxLines) {
			// No line left for this word and the ones after it.
			line.clear();
			break;
		}
	}
	if (!line.isEmpty())
		lines << line;
	for (QString &each : lines)
		each = metrics.elidedText(each, Qt::ElideRight, width);
	if (next < words.size() && !lines.isEmpty()) {
		// Text is left over: the last line says so.
		const QString rest = QStringList(words.mid(next)).join(QLatin1Char(' '));
		lines.last() = metrics.elidedText(lines.last() + QLatin1Char(' ') + rest,
						  Qt::ElideRight, width);
	}
	return lines.join(QLatin1Char('\n'));
}

void EmptyPlaceholder::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	Fit();
}

void EmptyPlaceholder::Fit()
{
	const QSize room = contentsRect().marginsRemoved(layout()->contentsMargins()).size();
	if (room.width() <= 0 || room.height() <= 0)
		return;
	button->ensurePolished();
	const QFontMetrics metrics(button->font());

	// What the button adds around its icon and one line of text.
	button->setIconSize(QSize(smallestIconSide, smallestIconSide));
	button->setText(QStringLiteral("M"));
	const int frame = button->sizeHint().height() - smallestIconSide -
			  metrics.size(0, QStringLiteral("M")).height();
	// The text first, in as many lines as the height leaves beside the smallest icon.
	const int maxLines = std::max(1, (room.height() - frame - smallestIconSide) /
					     std::max(1, metrics.lineSpacing()));
	// The button adds its own frame beside the text too: the lines narrow until it fits.
	int width = room.width();
	QString shown;
	for (int pass = 0; pass < 4 && width > 0; ++pass) {
		shown = WrappedText(fullText, metrics, width, maxLines);
		button->setText(shown);
		const int over = button->sizeHint().width() - room.width();
		if (over <= 0)
			break;
		int widest = 0;
		for (const QString &line : shown.split(QLatin1Char('\n')))
			widest = std::max(widest, metrics.horizontalAdvance(line));
		width = std::min(width, widest) - over;
	}
	// Then the icon, as large as the room left above the text.
	const int textHeight = metrics.size(0, shown).height();
	int side = std::clamp(std::min(room.height() - frame - textHeight, room.width()),
			      smallestIconSide, fullIconSide);
	button->setIconSize(QSize(side, side));
	const int over = button->sizeHint().width() - room.width();
	if (over > 0 && side > smallestIconSide) {
		side = std::max(smallestIconSide, side - over);
		button->setIconSize(QSize(side, side));
	}
}
