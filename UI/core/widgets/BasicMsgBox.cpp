/*
 * Builds a message box from texts, a type and an optional countdown, runs it modally and reduces
 * the outcome to 1 or 0. The constructor sets up a plain two-button box with OK as default, then
 * ApplyType changes buttons, default and look for the type. The Show helpers differ only in the
 * type and texts they pass, and all end in Run, which also deletes the box.
 */
#include "BasicMsgBox.h"
#include "ui_BasicMsgBox.h"
#include "HotkeyEventFilter.h"
#include "OBSApp.h"
#include "OBSEventFilter.h"
#include "WidgetHelpers.h"
#include "WindowStandIn.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace
{

// "Closing" with 5 seconds left becomes "Closing(5s)".
QString CountdownText(const QString &message, unsigned seconds)
{
	return message + QString("(%1s)").arg(seconds);
}

} // namespace

BasicMsgBox::BasicMsgBox(QWidget *parent, const QString &text, const QString &okText,
			 const QString &cancelText, const QString &title, int type,
			 unsigned countdownSeconds)
    : QDialog(WindowStandIn::For(parent), Qt::Dialog | Qt::FramelessWindowHint),
      ui(new Ui::BasicMsgBox), message(text)
{
	ui->setupUi(this);

	QString shownTitle = title.isEmpty() ? QTStr("Basic.MsgBox.Title") : title;
	ui->customTitle->SetTitle(this, shownTitle);
	setWindowTitle(shownTitle);
	// Messages carry nicknames, document names and the service's own words: as typed.
	ui->label->setTextFormat(Qt::PlainText);
	ui->label->setText(text);

	OBSEventFilter *hotkeys = CreateHotkeyEventFilter();
	hotkeys->setParent(this);
	installEventFilter(hotkeys);

	QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
	QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
	for (QPushButton *button : {ok, cancel}) {
		button->setCursor(Qt::PointingHandCursor);
		button->setMinimumSize(96, 32);
		button->setObjectName("normalButton");
	}
	ui->buttonBox->layout()->setSpacing(16);
	ok->setText(okText.isEmpty() ? QTStr("Basic.MsgBox.OK") : okText);
	cancel->setText(cancelText.isEmpty() ? QTStr("Basic.MsgBox.Cancel") : cancelText);
	ok->setDefault(true);
	cancel->setDefault(false);

	// Must follow the general setup, since it overrides the default button, the label and the
	// object names set above. The repolishing comes last so that the style sheet sees the final
	// names.
	ApplyType(type, okText);
	RepolishWidget(ok);
	RepolishWidget(cancel);

	if (countdownSeconds != 0) {
		ui->label->setText(CountdownText(message, countdownSeconds));
		// The seconds left live in this property; OnCountdownTick reads and lowers it.
		ui->label->setProperty("time", countdownSeconds);
		countdown = new QTimer(this);
		countdown->setInterval(1000);
		connect(countdown, &QTimer::timeout, this, &BasicMsgBox::OnCountdownTick);
		countdown->start();
	}
}

BasicMsgBox::~BasicMsgBox()
{
	delete ui;
}

void BasicMsgBox::ApplyType(int type, const QString &okText)
{
	QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
	QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
	bool oneButton = type >= 0 && type <= 2;
	if (oneButton) {
		cancel->hide();
		if (okText.isEmpty())
			ok->setText(QTStr("Basic.MsgBox.IKnow"));
	}

	switch (type) {
	case 1:
	case 3:
		ok->setObjectName("redButton");
		break;
	case 2:
	case 4:
		ok->setObjectName("blueButton");
		break;
	case 5:
	case 6:
		cancel->setObjectName(type == 5 ? "redButton" : "blueButton");
		ok->setDefault(false);
		cancel->setDefault(true);
		// Default and focus move together, so Enter and Space both land on Cancel.
		cancel->setFocus(Qt::OtherFocusReason);
		break;
	default:
		break;
	}
}

// Started with 3, the ticks show 2 and then 1, and the third tick presses the button, three
// seconds after opening.
void BasicMsgBox::OnCountdownTick()
{
	unsigned left = ui->label->property("time").toUInt();
	if (left <= 1) {
		countdown->stop();
		QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
		QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
		// Emitting clicked takes the same path as a press by the user, so the box ends with the
		// result of its default button.
		if (ok->isDefault())
			emit ok->clicked();
		else if (cancel->isDefault())
			emit cancel->clicked();
		return;
	}
	ui->label->setText(CountdownText(message, left - 1));
	ui->label->setProperty("time", left - 1);
}

int BasicMsgBox::ShowMsgBox(QWidget *parent, const QString &text, const QString &okText,
			    const QString &cancelText, const QString &title, int type)
{
	return Run(new BasicMsgBox(parent, text, okText, cancelText, title, type));
}

int BasicMsgBox::Run(BasicMsgBox *box)
{
	QPointer<BasicMsgBox> guard = box;
	const bool accepted = box->exec() == QDialog::Accepted;
	// The guard is null if the box was destroyed with its parent during exec, and deleting null
	// does nothing.
	delete guard.data();
	return accepted ? 1 : 0;
}

int BasicMsgBox::ShowInfo(QWidget *parent, const QString &text, const QString &okText)
{
	return ShowMsgBox(parent, text, okText, QString(), QString(), MsgBoxNoticeBlue);
}

int BasicMsgBox::ShowConfirm(QWidget *parent, const QString &text, const QString &okText,
			     const QString &cancelText)
{
	return ShowMsgBox(parent, text, okText, cancelText, QString(), MsgBoxConfirmBlue);
}

// Cancel is the default here, so a careless Enter returns 0.
int BasicMsgBox::ShowWarning(QWidget *parent, const QString &text, const QString &okText,
			     const QString &cancelText)
{
	return ShowMsgBox(parent, text, okText, cancelText, QString(), MsgBoxCancelFirstBlue);
}
