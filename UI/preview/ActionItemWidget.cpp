/*
 * Builds the cell in two stages: the constructor makes only the play and delete buttons, and the
 * first click on delete adds a stack with the delete button on page 0 and the confirmation on page
 * 1. Later clicks only switch pages. Nothing here plays or removes a file: the cell emits its
 * stored index with a signal and leaves the work to the receiver.
 */
#include "ActionItemWidget.h"
#include "OBSApp.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace
{

const QSize kConfirmSize(32, 32);

} // namespace

ActionItemWidget::ActionItemWidget(QWidget *parent, const QModelIndex &item_, bool exists)
    : QWidget(parent), item(item_), fileExists(exists)
{
	setObjectName("actionItemWidget");
	playButton = new QToolButton(this);
	playButton->setObjectName("playButton");
	playButton->setCheckable(true);
	playButton->setMinimumSize(24, 24);
	playButton->setMaximumSize(28, 28);
	playButton->setCursor(Qt::PointingHandCursor);
	playButton->setEnabled(exists);

	deleteButton = new QToolButton(this);
	deleteButton->setObjectName("deleteButton");
	// As large as the stack it goes into showed it.
	deleteButton->setFixedSize(28, 28);
	deleteButton->setCursor(Qt::PointingHandCursor);

	// The row is as high as the confirmation's buttons from the start.
	setMinimumHeight(kConfirmSize.height());

	cellLayout = new QHBoxLayout(this);
	cellLayout->setSpacing(8);
	cellLayout->setContentsMargins(0, 0, 0, 0);
	cellLayout->addWidget(playButton, 0, Qt::AlignVCenter);
	cellLayout->addWidget(deleteButton, 0, Qt::AlignVCenter);
	cellLayout->addStretch(1);

	// The button is checkable, so checked is the state after the click: true asks for play, false
	// for stop.
	connect(playButton, &QToolButton::clicked, this,
		[this](bool checked) { emit signalPlay(item, checked); });
	connect(deleteButton, &QToolButton::clicked, this, [this]() {
		MakeConfirmPage();
		// The focus moves to the stack before the clicked button's page is hidden, so Qt need not
		// pick another widget for it.
		stack->setFocus();
		stack->setCurrentIndex(1);
	});
}

void ActionItemWidget::MakeConfirmPage()
{
	if (stack)
		return;
	// The delete button and the confirmation share the cell: a stack takes the button's
	// place in the layout.
	stack = new QStackedWidget(this);
	stack->setObjectName("deleteStack");
	stack->setMinimumHeight(kConfirmSize.height());
	cellLayout->replaceWidget(deleteButton, stack);
	cellLayout->setAlignment(stack, Qt::AlignVCenter);
	auto *deletePage = new QWidget(stack);
	auto *deleteLayout = new QHBoxLayout(deletePage);
	deleteLayout->setContentsMargins(0, 0, 0, 0);
	// Adding the button here also reparents it from the cell to the page, so from now on it shows
	// and hides with page 0.
	deleteLayout->addWidget(deleteButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
	stack->addWidget(deletePage);

	auto *confirmPage = new QWidget(stack);
	auto *confirmLayout = new QHBoxLayout(confirmPage);
	confirmLayout->setSpacing(4);
	confirmLayout->setContentsMargins(0, 0, 0, 0);
	confirmButton = new QPushButton(QTStr("Confirm"), confirmPage);
	confirmButton->setObjectName("confirmButton");
	cancelButton = new QPushButton(QTStr("Cancel"), confirmPage);
	cancelButton->setObjectName("cancelButton");
	for (QPushButton *button : {confirmButton, cancelButton}) {
		button->setMinimumSize(kConfirmSize);
		button->setCursor(Qt::PointingHandCursor);
		confirmLayout->addWidget(button);
	}
	stack->addWidget(confirmPage);
	// A child made after its parent is on screen starts hidden.
	stack->show();
	connect(cancelButton, &QPushButton::clicked, this, [this]() {
		stack->setFocus();
		stack->setCurrentIndex(0);
	});
	connect(confirmButton, &QPushButton::clicked, this, [this]() { emit signalDelete(item); });
}
