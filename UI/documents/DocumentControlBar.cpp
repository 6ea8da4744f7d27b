/*
 * Builds the bar's widgets once and keeps their look in step with the calls of its owner, to which
 * it reports only a clicked close button and a page field that lost the focus. Each tab carries
 * its document's autoId as tab data, and the full names are kept by that id, because tab indices
 * shift and tab texts may be shortened. An event filter on the tabs and the page field drives the
 * hover and typing behaviour.
 */
#include "DocumentControlBar.h"
#include "DocumentTabBar.h"

#include "OBSApp.h"
#include "StatusButton.h"
#include "WidgetHelpers.h"

#include <QHBoxLayout>
#include <QHoverEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabBar>

namespace
{

const int kBarHeight = 32;
const int kTabTextWidth = 240;

} // namespace

DocumentControlBar::DocumentControlBar(QWidget *parent) : QWidget(parent)
{
	setObjectName(QStringLiteral("controlWidget"));
	setAttribute(Qt::WA_StyledBackground);
	setMinimumHeight(kBarHeight);

	tabs = new DocumentTabBar(this);
	tabs->setObjectName(QStringLiteral("tabDocBarRudorEruza"));
	tabs->setMinimumHeight(kBarHeight);
	tabs->setDocumentMode(true);
	tabs->setDrawBase(false);
	tabs->setExpanding(false);
	// A bar too narrow for every tab shortens the longest names before it scrolls, so the
	// current tab shows its name's start instead of a letter cut by the scroll buttons.
	tabs->setElideMode(Qt::ElideRight);
	tabs->setUsesScrollButtons(true);
	// Without this attribute Qt sends the tabs no hover events, and the filter could not show the
	// close buttons.
	tabs->setAttribute(Qt::WA_Hover);
	tabs->installEventFilter(this);

	docLabel = new QLabel(this);
	docLabel->setObjectName(QStringLiteral("docLabel"));
	docLabel->setTextFormat(Qt::PlainText);
	docLabel->setMinimumHeight(kBarHeight);
	docLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	// It shares its place in the layout with the tabs, which are shown at first; the owner swaps
	// the two.
	docLabel->hide();

	auto *zoom = new QHBoxLayout();
	zoom->setSpacing(4);
	zoom->setContentsMargins(0, 0, 0, 0);
	scaleDownBtn = MakeButton("scaleDownBtn", "PageScaleDown");
	zoom->addWidget(scaleDownBtn);
	scaleInfoBtn = new QPushButton(QStringLiteral("100%"), this);
	scaleInfoBtn->setObjectName(QStringLiteral("scaleInfoBtn"));
	scaleInfoBtn->setCursor(Qt::PointingHandCursor);
	scaleInfoBtn->setFixedHeight(24);
	zoom->addWidget(scaleInfoBtn);
	scaleUpBtn = MakeButton("scaleUpBtn", "PageScaleUp");
	zoom->addWidget(scaleUpBtn);

	hideListBtn = new StatusButton(this, QStringLiteral("hideListBtn"), QTStr("ShowDocList"),
				       QTStr("HideDocList"), QSize(kBarHeight, kBarHeight));

	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(tabs);
	layout->addWidget(docLabel);
	// The gap takes what is left and asks for nothing: a bar short of room takes it from
	// the gap first, and the tabs, which elide their names when squeezed, only after.
	layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
	layout->addWidget(MakePageField());
	layout->addLayout(zoom);
	fullModeBtn = MakeButton("fullModeBtn", "FullScreen");
	switchViewBtn = MakeButton("switchViewBtn", "SwitchView");
	layout->addWidget(fullModeBtn);
	layout->addWidget(switchViewBtn);
	layout->addWidget(hideListBtn);
	// The bar stays hidden until its owner shows it.
	hide();
}

QPushButton *DocumentControlBar::MakeButton(const char *name, const char *toolTipKey)
{
	auto *button = new QPushButton(this);
	button->setObjectName(QString::fromLatin1(name));
	button->setFixedSize(kBarHeight, kBarHeight);
	button->setToolTip(QTStr(toolTipKey));
	button->setCursor(Qt::PointingHandCursor);
	return button;
}

QWidget *DocumentControlBar::MakePageField()
{
	pageField = new QLineEdit(QStringLiteral("1/50"), this);
	pageField->setObjectName(QStringLiteral("pageInfoEdit"));
	pageField->setFixedHeight(24);
	pageField->setAlignment(Qt::AlignCenter);
	pageField->setContextMenuPolicy(Qt::NoContextMenu);
	// Limits what is typed to numbers up to 999. Text set by the program, such as "1/50", is not
	// held to it, but QLineEdit signals a pressed Return only for text the validator accepts.
	pageField->setValidator(new QIntValidator(0, 999, pageField));
	pageField->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
	// Focus comes by a click alone, so tabbing through the window does not empty the field.
	pageField->setFocusPolicy(Qt::ClickFocus);
	pageField->installEventFilter(this);

	pageLabel = new QLabel(QTStr("Page"), pageField);
	pageLabel->setObjectName(QStringLiteral("pageInfoLabel"));
	auto *inner = new QHBoxLayout(pageField);
	inner->setContentsMargins(0, 0, 6, 0);
	inner->addWidget(pageLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
	// The label lies inside the field, at its right end. The text margin keeps its width and 10
	// pixels free, so the number does not run under it.
	pageField->setTextMargins(0, 0, pageLabel->fontMetrics().horizontalAdvance(pageLabel->text()) + 10,
				  0);
	return pageField;
}

void DocumentControlBar::InsertDocumentTab(int index, const QString &fileName, int autoId)
{
	const QString text =
	    tabs->fontMetrics().elidedText(fileName, Qt::ElideRight, kTabTextWidth);
	tabs->insertTab(index, PlainButtonText(text));
	// The id has to be on the tab before anyone looks the tab up by autoId; until then its data
	// reads as 0.
	tabs->setTabData(index, autoId);
	names.insert(autoId, fileName);
	if (text != fileName)
		tabs->setTabToolTip(index, PlainToolTip(fileName));
	// Goes over the tabs after the first and gives a button to those without one. An insertion at
	// 0 pushes the old first tab to 1, and it gets its button here.
	for (int i = 1; i < tabs->count(); i++) {
		if (tabs->tabButton(i, QTabBar::RightSide))
			continue;
		auto *close = new QPushButton(tabs);
		close->setObjectName(QStringLiteral("closeButton"));
		close->setToolTip(QTStr("Close"));
		close->setCursor(Qt::PointingHandCursor);
		close->setFixedSize(16, 16);
		connect(close, &QPushButton::clicked, this, &DocumentControlBar::OnCloseButtonClicked);
		tabs->setTabButton(i, QTabBar::RightSide, close);
		// Shown while the pointer is over its tab.
		close->hide();
	}
}

void DocumentControlBar::ShowDocumentName(int index)
{
	// Starts from the full name, not from the tab's text, which may already be cut. An autoId with
	// no stored name leaves the label empty.
	const QString name = names.value(tabs->tabData(index).toInt());
	const QString shown = tabs->fontMetrics().elidedText(name, Qt::ElideRight, kTabTextWidth);
	docLabel->setText(shown);
	docLabel->setToolTip(shown != name ? PlainToolTip(name) : QString());
}

int DocumentControlBar::FindTab(int autoId) const
{
	for (int i = 0; i < tabs->count(); i++) {
		if (tabs->tabData(i).toInt() == autoId)
			return i;
	}
	return -1;
}

void DocumentControlBar::OnCloseButtonClicked()
{
	// The button does not store its index, since tabs before it may have come or gone, so its tab
	// is searched for at the click. This works only as a slot, where sender() names the button.
	QObject *button = sender();
	for (int i = 1; i < tabs->count(); i++) {
		if (tabs->tabButton(i, QTabBar::RightSide) == button) {
			emit CloseTabClicked(i);
			return;
		}
	}
}

void DocumentControlBar::ShowCloseButtonAt(const QPoint &position)
{
	// Outside the tabs this is -1, which matches no index, so all close buttons are hidden.
	const int under = tabs->tabAt(position);
	for (int i = 1; i < tabs->count(); i++) {
		if (QWidget *close = tabs->tabButton(i, QTabBar::RightSide))
			close->setVisible(i == under);
	}
}

void DocumentControlBar::ShowPageInfo(int page, int pageCount)
{
	// While the field has the focus it holds what the user types, which must not be overwritten.
	if (pageField->hasFocus())
		return;
	const QString text = QStringLiteral("%1/%2").arg(page).arg(pageCount);
	// Paging calls this for every page: an unchanged field is left alone.
	if (text == pageField->text() && pageField->alignment() != Qt::AlignCenter)
		return;
	// Right alignment also marks the field as laid out for the check above: the constructor and a
	// gained focus centre it, so the next call after either sets text and width again even if the
	// text is the same.
	pageField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	pageField->setText(text);
	const QMargins margins = pageField->textMargins();
	// The left margin is 0. With a right margin of 40 and a text 30 pixels wide, the field becomes
	// 40 - 0 + 18 + 30 = 88 pixels wide.
	pageField->setFixedWidth(margins.right() - margins.left() + 18 +
				 pageField->fontMetrics().horizontalAdvance(text));
}

void DocumentControlBar::SetZoomText(int percent)
{
	const QString text = QStringLiteral("%1%").arg(percent);
	if (text != scaleInfoBtn->text())
		scaleInfoBtn->setText(text);
}

bool DocumentControlBar::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == tabs) {
		switch (event->type()) {
		case QEvent::HoverEnter:
		case QEvent::HoverMove:
			ShowCloseButtonAt(static_cast<QHoverEvent *>(event)->pos());
			break;
		case QEvent::HoverLeave:
			// This point lies on no tab, so all the close buttons go.
			ShowCloseButtonAt(QPoint(-1, -1));
			break;
		default:
			break;
		}
	} else if (watched == pageField) {
		// Emptied so that the user can type a number at once, without deleting the old "n/m"
		// first.
		if (event->type() == QEvent::FocusIn && pageField->isEnabled()) {
			pageField->setAlignment(Qt::AlignCenter);
			pageField->clear();
		} else if (event->type() == QEvent::FocusOut) {
			// The focus has already moved on, so a slot that calls ShowPageInfo passes its focus
			// check and can restore the text.
			emit PageFieldLeft();
		}
	}
	// The filter only watches: the base class lets the event go on to the widget.
	return QWidget::eventFilter(watched, event);
}
