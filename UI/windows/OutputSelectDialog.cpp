/*
 * Shows the offered output modes as two button groups, pictures and radio buttons, and applies the
 * checked one when the dialog closes. Both groups use the engine's mode numbers as ids, and a
 * click in one checks its partner in the other. Confirm, the window's close and Escape all end in
 * ApplyChoice, which acts once and leaves an unchanged mode alone.
 */
#include "OutputSelectDialog.h"
#include "ui_OutputSelectDialog.h"
#include "OBSApp.h"
#include "OutputModeChoice.h"
#include "RoomClient.h"

#include <QCloseEvent>

#include <enginekit/LiveCoreEngine.h>

OutputSelectDialog::OutputSelectDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::OutputSelectDialog)
{
	ui->setupUi(this);
	setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	// The dialog must be created with new, as closing deletes it.
	setAttribute(Qt::WA_DeleteOnClose);

	// With the modes as ids, checkedId() gives the mode directly and needs no mapping.
	ui->selectGroup->setId(ui->cdnButton, OutputModeCDN);
	ui->selectGroup->setId(ui->rtcButton, OutputModeRTC);
	ui->selectGroup->setId(ui->recButton, OutputModeRecord);
	ui->checkGroup->setId(ui->cdnRatioBtn, OutputModeCDN);
	ui->checkGroup->setId(ui->rtcRadioBtn, OutputModeRTC);
	ui->checkGroup->setId(ui->recRadioBtn, OutputModeRecord);
	ui->customTitle->SetTitle(this, QTStr("OutputModeSelect"));
	// The tip lines only say something; they are not choices.
	ui->cdnTips->setAttribute(Qt::WA_TransparentForMouseEvents);
	ui->rtcTips->setAttribute(Qt::WA_TransparentForMouseEvents);

	ShowAllowedModes();
	CheckMode(LiveCoreEngine::GetEngine()->GetOutputMode());

	// idClicked comes from the user's clicks and not from setChecked, so the two handlers do not
	// set each other off.
	connect(ui->selectGroup, &QButtonGroup::idClicked, this, [this](int id) {
		QRadioButton *radio = id == OutputModeCDN   ? ui->cdnRatioBtn
				      : id == OutputModeRTC ? ui->rtcRadioBtn
							    : ui->recRadioBtn;
		radio->setChecked(true);
	});
	connect(ui->checkGroup, &QButtonGroup::idClicked, this, [this](int id) {
		QPushButton *picture = id == OutputModeCDN   ? ui->cdnButton
				       : id == OutputModeRTC ? ui->rtcButton
							     : ui->recButton;
		picture->setChecked(true);
	});
	connect(ui->confirmBtn, &QPushButton::clicked, this, &QWidget::close);

	// Activated after the modes were hidden, so the size hint counts only the visible rows before
	// the height is fixed.
	layout()->activate();
	setFixedSize(720, sizeHint().height());
}

OutputSelectDialog::~OutputSelectDialog()
{
	delete ui;
}

void OutputSelectDialog::ShowAllowedModes()
{
	const OfferedOutputModes offered = OutputModesOffered();
	for (QWidget *widget :
	     {static_cast<QWidget *>(ui->cdnButton), static_cast<QWidget *>(ui->cdnRatioBtn),
	      static_cast<QWidget *>(ui->cdnLabel), static_cast<QWidget *>(ui->cdnTips)})
		widget->setVisible(offered.cdn);
	for (QWidget *widget :
	     {static_cast<QWidget *>(ui->rtcButton), static_cast<QWidget *>(ui->rtcRadioBtn),
	      static_cast<QWidget *>(ui->rtcLabel)})
		widget->setVisible(offered.rtc);
	// Said only where RTC is the one way out.
	ui->rtcTips->setVisible(!offered.cdn);
	for (QWidget *widget :
	     {static_cast<QWidget *>(ui->recButton), static_cast<QWidget *>(ui->recRadioBtn),
	      static_cast<QWidget *>(ui->recLabel)})
		widget->setVisible(offered.record);
}

// The current mode is checked even if its widgets are hidden; closing without a click then changes
// nothing. An unknown mode checks nothing.
void OutputSelectDialog::CheckMode(int mode)
{
	if (mode == OutputModeCDN) {
		ui->cdnButton->setChecked(true);
		ui->cdnRatioBtn->setChecked(true);
	} else if (mode == OutputModeRTC) {
		ui->rtcButton->setChecked(true);
		ui->rtcRadioBtn->setChecked(true);
	} else if (mode == OutputModeRecord) {
		ui->recButton->setChecked(true);
		ui->recRadioBtn->setChecked(true);
	}
}

int OutputSelectDialog::ChosenMode() const
{
	// Gives -1 while no button is checked.
	return ui->selectGroup->checkedId();
}

void OutputSelectDialog::ApplyChoice()
{
	// One close can come here twice, because QDialog::closeEvent calls reject() on a visible
	// dialog. The flag keeps the second pass from applying again.
	if (applied)
		return;
	applied = true;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	const int chosen = ChosenMode();
	const int current = engine->GetOutputMode();
	// Nothing chosen (no choice shown) is no change either.
	if (chosen < 0 || chosen == current)
		return;
	// The engine switches first, so the room client and the receivers of VideoResetNeeded find the
	// new mode in place.
	engine->ResetOutputMode(chosen);
	KeepOutputModeChoice(chosen);
	if (RoomClient *room = RoomClient::Instance())
		room->ApplyRtcConfig();
	// Going from CDN to Record or back emits nothing; CDN to RTC, or RTC to Record, asks for the
	// reset.
	const bool cdnRecordSwap = (current == OutputModeCDN && chosen == OutputModeRecord) ||
				   (current == OutputModeRecord && chosen == OutputModeCDN);
	if (!cdnRecordSwap)
		emit VideoResetNeeded();
}

void OutputSelectDialog::closeEvent(QCloseEvent *event)
{
	ApplyChoice();
	QDialog::closeEvent(event);
}

void OutputSelectDialog::reject()
{
	// Escape closes the dialog too: the choice applies as on any other close.
	ApplyChoice();
	QDialog::reject();
}
