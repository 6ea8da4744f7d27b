/*
 * Lays out the grid lazily and paints the names itself, so that only the buttons are child
 * widgets. AddModule just stores a name; PlaceRows fits and measures names row by row, and
 * MakeRows has the buttons made for the rows in a given span. Show, move and resize events call
 * MakeRowsInView, so scrolling extends the finished part. rowTops and rowHeights grow together,
 * and positions may be read only for places below Placed(); sizeHint estimates the rest.
 */
#include "InteractModuleGrid.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include "ToolButton.h"
#include "WidgetHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// Measuring and painting share these flags; if they differed, a name could wrap into more lines
// than its measured height holds.
const int nameFlags = Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap;
// Between a button and its name.
const int nameGap = 8;
const int columnSpacing = 8;
const int rowSpacing = 21;
const QMargins margins(20, 40, 20, 80);

// The name as it fits: the lines wrap between words, and a word wider than the width is cut
// short with an ellipsis instead of running out of its place.
QString FittedName(const QString &name, const QFontMetrics &metrics, int width)
{
	QStringList words = name.split(QLatin1Char(' '));
	for (QString &word : words) {
		if (metrics.horizontalAdvance(word) > width)
			word = metrics.elidedText(word, Qt::ElideRight, width);
	}
	return words.join(QLatin1Char(' '));
}

} // namespace

InteractModuleGrid::InteractModuleGrid(QWidget *parent, ButtonMaker makeButton)
    : QWidget(parent), makeButton(std::move(makeButton))
{
	setObjectName(QStringLiteral("interactWidget"));
}

void InteractModuleGrid::AddModule(const QString &name)
{
	if (modules.empty()) {
		// The theme's font decides what fits.
		ensurePolished();
		lineHeight = fontMetrics()
				 .boundingRect(QRect(0, 0, kNameWidth, 1 << 16), nameFlags,
					       QStringLiteral("M"))
				 .height();
	}
	modules.push_back(Module{name});
	// The size changes only when a module opens a new row: the 1st, 5th, 9th and so on.
	if (modules.size() % kColumns == 1)
		updateGeometry();
}

size_t InteractModuleGrid::Placed() const
{
	// The last row may be partly filled: six modules in two placed rows give min(6, 8) = 6.
	return std::min(modules.size(), rowTops.size() * kColumns);
}

int InteractModuleGrid::RowCount() const
{
	// Rounds up, so five modules need (5 + 3) / 4 = 2 rows.
	return int((modules.size() + kColumns - 1) / kColumns);
}

int InteractModuleGrid::UnplacedRowHeight() const
{
	return kButtonSize + nameGap + lineHeight;
}

void InteractModuleGrid::PlaceRows(int bottom)
{
	const int rows = RowCount();
	if (int(rowTops.size()) >= rows ||
	    (!rowTops.empty() && rowTops.back() + rowHeights.back() >= bottom))
		return;
	ensurePolished();
	const QFontMetrics metrics = fontMetrics();
	// With names 16 high, a row takes 52 + 8 + 16 = 76, so the first spans 40 to 116 and the
	// second starts at 116 + 21 = 137. A bottom of 100 is reached after one row.
	while (int(rowTops.size()) < rows &&
	       (rowTops.empty() || rowTops.back() + rowHeights.back() < bottom)) {
		const size_t row = rowTops.size();
		int height = 0;
		const size_t end = std::min(modules.size(), (row + 1) * kColumns);
		for (size_t place = row * kColumns; place < end; ++place) {
			Module &module = modules[place];
			module.shown = FittedName(module.name, metrics, kNameWidth);
			// Wrapped as the name is drawn.
			module.nameHeight = metrics.boundingRect(QRect(0, 0, kNameWidth, 1 << 16),
								 nameFlags, module.shown)
						.height();
			height = std::max(height, kButtonSize + nameGap + module.nameHeight);
		}
		rowTops.push_back(rowTops.empty() ? margins.top()
						  : rowTops.back() + rowHeights.back() + rowSpacing);
		rowHeights.push_back(height);
	}
	updateGeometry();
}

QSize InteractModuleGrid::sizeHint() const
{
	const int width = margins.left() + kColumns * kNameWidth + (kColumns - 1) * columnSpacing +
			  margins.right();
	// The rows placed, then the others at a line of name each.
	const int placed = int(rowTops.size());
	const int unplaced = RowCount() - placed;
	// Counts from the first row's top, since the top margin is added at the end. With one of three
	// rows placed, all 76 high, this is 76; the others add 21 + 152 + 21, giving 270.
	int rows = placed ? rowTops.back() + rowHeights.back() - margins.top() : 0;
	if (unplaced > 0)
		rows += (placed ? rowSpacing : 0) + unplaced * UnplacedRowHeight() +
			(unplaced - 1) * rowSpacing;
	return QSize(width, margins.top() + rows + margins.bottom());
}

// The space under the last row may go before the list scrolls.
QSize InteractModuleGrid::minimumSizeHint() const
{
	return sizeHint() - QSize(0, margins.bottom());
}

// The columns share the width beyond the margins; each button is at its column's centre.
QRect InteractModuleGrid::ButtonRect(int place) const
{
	// A width of 560 leaves (560 - 40 - 24) / 4 = 124 for a column, so the first button's centre
	// is at 20 + 62 = 82 and its left edge at 56.
	const double column =
	    double(width() - margins.left() - margins.right() - (kColumns - 1) * columnSpacing) /
	    kColumns;
	const double centre =
	    margins.left() + (place % kColumns) * (column + columnSpacing) + column / 2;
	return QRect(int(std::lround(centre)) - kButtonSize / 2, rowTops[size_t(place / kColumns)],
		     kButtonSize, kButtonSize);
}

QRect InteractModuleGrid::NameRect(int place) const
{
	const QRect button = ButtonRect(place);
	// QRect's center() and bottom() are inclusive, hence each + 1. A button at 56 has center().x()
	// 81, so the name starts at 82 - 60 = 22.
	return QRect(button.center().x() + 1 - kNameWidth / 2, button.bottom() + 1 + nameGap,
		     kNameWidth, modules[size_t(place)].nameHeight);
}

void InteractModuleGrid::MakeRows(int top, int bottom)
{
	PlaceRows(bottom);
	const int rows = int(rowTops.size());
	for (int row = 0; row < rows && rowTops[size_t(row)] < bottom; ++row) {
		if (rowTops[size_t(row)] + rowHeights[size_t(row)] <= top)
			continue;
		const int end = std::min(int(modules.size()), (row + 1) * kColumns);
		for (int place = row * kColumns; place < end; ++place) {
			Module &module = modules[size_t(place)];
			// Each place gets its button once, so overlapping calls while scrolling add no
			// duplicates.
			if (module.button)
				continue;
			module.button = makeButton(place);
			if (module.shown != module.name)
				module.button->setToolTip(PlainToolTip(module.name));
			module.button->setGeometry(ButtonRect(place));
			// Qt shows children along with their parent, but one added to a parent already visible
			// stays hidden until shown.
			if (isVisible())
				module.button->show();
		}
	}
}

void InteractModuleGrid::MakeRowsInView()
{
	const QWidget *view = parentWidget();
	if (!view || modules.empty())
		return;
	// This widget moves up inside its view as the list scrolls down.
	const int top = -y();
	// In a view 500 high, scrolled down by 300, this covers 300 to 1300, so the next rows are
	// ready before they scroll in.
	MakeRows(top, top + 2 * view->height());
}

void InteractModuleGrid::PlaceButtons()
{
	for (size_t place = 0; place < modules.size(); ++place) {
		// Only placed rows have buttons, so ButtonRect finds a row top for each of them; later
		// buttons get their geometry in MakeRows.
		if (modules[place].button)
			modules[place].button->setGeometry(ButtonRect(int(place)));
	}
}

std::vector<ToolButton *> InteractModuleGrid::Buttons() const
{
	std::vector<ToolButton *> buttons;
	for (const Module &module : modules) {
		if (module.button)
			buttons.push_back(module.button);
	}
	return buttons;
}

int InteractModuleGrid::Find(const ToolButton *button) const
{
	// Modules whose button is not made yet hold null too, so a null argument would match the first
	// of them.
	if (!button)
		return -1;
	auto found = std::find_if(modules.begin(), modules.end(), [button](const Module &module) {
		return module.button == button;
	});
	return found == modules.end() ? -1 : int(found - modules.begin());
}

QString InteractModuleGrid::ShownName(const ToolButton *button) const
{
	const int place = Find(button);
	return place < 0 ? QString() : modules[size_t(place)].shown;
}

QRect InteractModuleGrid::NameRect(const ToolButton *button) const
{
	const int place = Find(button);
	return place < 0 ? QRect() : NameRect(place);
}

bool InteractModuleGrid::event(QEvent *event)
{
	if (event->type() != QEvent::ToolTip)
		return QWidget::event(event);
	// Over a name cut short, its whole text.
	auto *help = static_cast<QHelpEvent *>(event);
	for (size_t place = 0; place < Placed(); ++place) {
		const Module &module = modules[place];
		const QRect rect = NameRect(int(place));
		if (module.shown != module.name && rect.contains(help->pos())) {
			QToolTip::showText(help->globalPos(), PlainToolTip(module.name), this,
					   rect);
			return true;
		}
	}
	// Away from a shortened name, a tip still showing is taken down.
	QToolTip::hideText();
	event->ignore();
	return true;
}

void InteractModuleGrid::paintEvent(QPaintEvent *event)
{
	QPainter painter(this);
	// The theme's background, as a plain widget gets it.
	QStyleOption option;
	option.initFrom(this);
	style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
	painter.setFont(font());
	for (size_t place = 0; place < Placed(); ++place) {
		const QRect rect = NameRect(int(place));
		if (rect.intersects(event->rect()))
			style()->drawItemText(&painter, rect, nameFlags, palette(), isEnabled(),
					      modules[place].shown, QPalette::WindowText);
	}
}

void InteractModuleGrid::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	// The columns follow the width, so existing buttons move before further rows are made.
	PlaceButtons();
	MakeRowsInView();
}

void InteractModuleGrid::moveEvent(QMoveEvent *event)
{
	QWidget::moveEvent(event);
	// The scroll area scrolls by moving this widget, so this is where rows newly in view get their
	// buttons.
	MakeRowsInView();
}

void InteractModuleGrid::showEvent(QShowEvent *event)
{
	QWidget::showEvent(event);
	MakeRowsInView();
}
