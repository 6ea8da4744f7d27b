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

	stack = new QStackedWidget(this);
	stack->setObjectName("deleteStack");
	deleteButton = new QToolButton(stack);
	deleteButton->setObjectName("deleteButton");
	deleteButton->setMinimumSize(24, 24);
	deleteButton->setMaximumSize(28, 28);
	deleteButton->setCursor(Qt::PointingHandCursor);
	stack->addWidget(deleteButton);

	// The confirmation's page is made on the first delete: its buttons are as high as this.
	stack->setMinimumHeight(kConfirmSize.height());

	auto *layout = new QHBoxLayout(this);
	layout->setSpacing(8);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(playButton, 0, Qt::AlignVCenter);
	layout->addWidget(stack, 0, Qt::AlignVCenter);

	connect(playButton, &QToolButton::clicked, this,
		[this](bool checked) { emit signalPlay(item, checked); });
	connect(deleteButton, &QToolButton::clicked, this, [this]() {
		MakeConfirmPage();
		stack->setFocus();
		stack->setCurrentIndex(1);
	});
}

void ActionItemWidget::MakeConfirmPage()
{
	if (confirmButton)
		return;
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
	connect(cancelButton, &QPushButton::clicked, this, [this]() {
		stack->setFocus();
		stack->setCurrentIndex(0);
	});
	connect(confirmButton, &QPushButton::clicked, this, [this]() { emit signalDelete(item); });
}
