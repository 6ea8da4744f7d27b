/*
 * Sets up a frameless dialog from its form: the constructor gives the title strip its text and
 * labels the two answer buttons, then SetContent points the text browser at the page to show.
 */
#include "BasicUserAgreementDialog.h"
#include "ui_BasicUserAgreementDialog.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"

#include <QPushButton>
#include <QUrl>

BasicUserAgreementDialog::BasicUserAgreementDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::BasicUserAgreementDialog)
{
	ui->setupUi(this);
	setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

	const QString title = QTStr("Basic.UserAgreementDialog.Title");
	setWindowTitle(title);
	ui->titleBar->SetTitle(this, title);
	ui->titleBar->SetCloseButtonVisible(false);

	QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
	ok->setObjectName("Ok");
	ok->setText(QTStr("Basic.UserAgreementDialog.Agree"));
	QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
	cancel->setObjectName("Cancel");
	cancel->setText(QTStr("Basic.UserAgreementDialog.Disagree"));
	// The buttons got their object names after the form was built, so they are polished again for
	// style rules that select by name.
	for (QPushButton *button : {ok, cancel}) {
		button->setMinimumSize(96, 32);
		button->setCursor(Qt::PointingHandCursor);
		RepolishWidget(button);
	}
	ui->buttonBox->layout()->setSpacing(16);
}

BasicUserAgreementDialog::~BasicUserAgreementDialog()
{
	delete ui;
}

void BasicUserAgreementDialog::SetContent(const QUrl &url)
{
	ui->textBrowser->setSource(url);
}
