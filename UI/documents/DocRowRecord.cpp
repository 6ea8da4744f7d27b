/*
 * Keeps what a document's row shows and builds its cells on demand. State changes are stored in
 * the record first and then painted by ShowStatus and ShowOperations, which do nothing while the
 * row has no widgets. The cell makers end with the same two calls, so a row that scrolls into view
 * late shows the state it reached unseen. Show sets the status text and the buttons together; the
 * upload and conversion helpers turn the pipeline's numbers into such a call.
 */
#include "DocRowRecord.h"

#include "OBSApp.h"
#include "WidgetHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>

namespace
{

const int kNameReserve = 36;
// Indexed by the state value in StatusText, so the order must follow the states from Succeed to
// Failed.
const char *const kStateKeys[] = {"DocSucceed", "DocUpload", "DocConvert", "DocDownload",
				  "DocFailed"};

void Repolish(QWidget *widget)
{
	// A style sheet rule that selects on a property is not applied again when the property
	// changes; unpolishing and polishing makes it so.
	widget->style()->unpolish(widget);
	widget->style()->polish(widget);
}

// A cell of a row: a transparent panel of the column's width with a row of widgets.
QHBoxLayout *MakePanel(QWidget *&panel, int width, int leftMargin)
{
	// Made without a parent: the table takes it over when it is set as an index widget.
	panel = new QWidget();
	panel->setObjectName(QStringLiteral("docPanel"));
	panel->setFixedSize(width, DocRowRecord::RowHeight);
	auto *layout = new QHBoxLayout(panel);
	layout->setContentsMargins(leftMargin, 0, 0, 0);
	layout->setSpacing(6);
	return layout;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const char *textKey)
{
	auto *button = new QPushButton(QTStr(textKey), parent);
	button->setObjectName(QString::fromLatin1(name));
	button->setCursor(Qt::PointingHandCursor);
	// Buttons in a dialog are auto-default otherwise, and Enter could press one of them.
	button->setAutoDefault(false);
	return button;
}

} // namespace

// The header's texts and their alignment come from the model.
void DocRowRecord::SetUpTable(QTableView *table, int operationColumnWidth)
{
	// The table must have its model by now, as a width set on a missing column is lost.
	table->setColumnWidth(NameColumn, NameColumnWidth);
	table->setColumnWidth(StatusColumn, StatusColumnWidth);
	table->setColumnWidth(OperationColumn, operationColumnWidth);
	QHeaderView *header = table->horizontalHeader();
	header->setFixedHeight(RowHeight);
	header->setSectionResizeMode(QHeaderView::Fixed);
	// The last column takes the width that is left, whatever was set for it above.
	header->setStretchLastSection(true);
	header->setHighlightSections(false);
	// One fixed height for all rows, which the dialog also relies on when it reckons how many rows
	// fit.
	table->verticalHeader()->setDefaultSectionSize(RowHeight);
	table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
	table->verticalHeader()->hide();
	table->setSelectionBehavior(QAbstractItemView::SelectRows);
	table->setSelectionMode(QAbstractItemView::NoSelection);
	table->setFrameShape(QFrame::NoFrame);
	table->setFocusPolicy(Qt::NoFocus);
	table->setShowGrid(false);
	table->setEditTriggers(QAbstractItemView::NoEditTriggers);
	table->setAlternatingRowColors(true);
	table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QWidget *DocRowRecord::MakeNameCell(const QString &fileName, bool animated)
{
	QWidget *panel = nullptr;
	QHBoxLayout *layout = MakePanel(panel, NameColumnWidth, 16);
	// The name is the service's text: shown as typed, never read as markup.
	auto *label = new QLabel(panel);
	label->setObjectName(QStringLiteral("docLabel"));
	label->setTextFormat(Qt::PlainText);
	label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	layout->addWidget(label, 1);
	int badgeWidth = 0;
	if (animated) {
		auto *badge = new QLabel(QTStr("DocAnimate"), panel);
		badge->setObjectName(QStringLiteral("docType"));
		badge->setFixedHeight(16);
		badge->setAlignment(Qt::AlignCenter);
		// A badge with a hint of 30 is at least 34 wide and counts as 38 with its gap. The name
		// then gets the column's width less 36, 38 and 16, the last being the left margin.
		badgeWidth = badge->sizeHint().width() + 4;
		badge->setMinimumWidth(badgeWidth);
		layout->addWidget(badge);
		badgeWidth += 4;
	}
	layout->addStretch();
	const int room = NameColumnWidth - kNameReserve - badgeWidth - 16;
	const QString shown = label->fontMetrics().elidedText(fileName, Qt::ElideMiddle, room);
	label->setText(shown);
	// The full name is offered as a tooltip only when the label had to cut it.
	if (shown != fileName)
		label->setToolTip(PlainToolTip(fileName));
	return panel;
}

QWidget *DocRowRecord::MakeStatusCell()
{
	QWidget *panel = nullptr;
	QHBoxLayout *layout = MakePanel(panel, StatusColumnWidth, 0);
	statusIcon = new QLabel(panel);
	statusIcon->setObjectName(QStringLiteral("docStatusIcon"));
	statusIcon->setFixedSize(16, 16);
	// An unknown conversion code shows the service's own words.
	statusText = new QLabel(panel);
	statusText->setObjectName(QStringLiteral("docStatus"));
	statusText->setTextFormat(Qt::PlainText);
	statusText->setAlignment(Qt::AlignCenter);
	statusText->setFixedHeight(16);
	layout->addStretch();
	layout->addWidget(statusIcon);
	layout->addWidget(statusText);
	layout->addStretch();
	// The labels are new, so the state the record holds is painted at once.
	ShowStatus();
	return panel;
}

QStackedWidget *DocRowRecord::MakeOperationCell()
{
	operationStack = new QStackedWidget();
	operationStack->setObjectName(QStringLiteral("operationStack"));
	operationStack->setFixedHeight(RowHeight);

	// Page 0 holds the usual buttons, page 1 the question before a deletion; ShowOperations
	// switches between them by the confirming flag.
	operationPage0 = new QWidget(operationStack);
	auto *buttons = new QHBoxLayout(operationPage0);
	buttons->setContentsMargins(0, 0, 0, 0);
	buttons->setSpacing(16);
	applyButton = MakeButton(operationPage0, "applyButton", "Apply");
	retryButton = MakeButton(operationPage0, "retryButton", "Retry");
	deleteButton = MakeButton(operationPage0, "deleteButton", "Delete");
	buttons->addStretch();
	buttons->addWidget(applyButton);
	buttons->addWidget(retryButton);
	buttons->addWidget(deleteButton);
	buttons->addStretch();

	operationPage1 = new QWidget(operationStack);
	auto *confirm = new QHBoxLayout(operationPage1);
	confirm->setContentsMargins(0, 0, 0, 0);
	confirm->setSpacing(0);
	confirmButton = MakeButton(operationPage1, "confirmButton", "OK");
	cancelButton = MakeButton(operationPage1, "cancelButton", "Cancel");
	confirmButton->setFixedHeight(RowHeight);
	cancelButton->setFixedHeight(RowHeight);
	confirm->addWidget(confirmButton);
	confirm->addWidget(cancelButton);

	operationStack->addWidget(operationPage0);
	operationStack->addWidget(operationPage1);
	ShowOperations();
	return operationStack;
}

void DocRowRecord::SetRowState(int state, const QString &text)
{
	statusState = state;
	statusGiven = text;
	ShowStatus();
}

QString DocRowRecord::StatusText() const
{
	// A text given with the state wins. Without one the state's own word shows, and a state out of
	// range shows nothing, which also keeps the array index in bounds.
	if (!statusGiven.isEmpty())
		return statusGiven;
	const bool known = statusState >= Succeed && statusState <= Failed;
	return known ? QTStr(kStateKeys[statusState]) : QString();
}

void DocRowRecord::ShowStatus()
{
	// No cell yet: the values stay in the record until MakeStatusCell paints them.
	if (!statusText || !statusIcon)
		return;
	statusText->setText(StatusText());
	const QString style = statusState == Succeed ? QStringLiteral("Succeed")
			      : statusState == Failed ? QStringLiteral("FAILED")
						      : QString();
	// Repolishing is costly, so it is done only when the style changes: going from 10 to 11
	// percent sets just the text. The second test catches a new label, whose missing property
	// reads as an empty string and would pass for the style of a state in progress.
	const bool restyle = statusText->property("style").toString() != style ||
			     !statusText->property("style").isValid();
	statusIcon->setVisible(statusState == Succeed || statusState == Failed);
	if (!restyle)
		return;
	statusText->setProperty("style", style);
	statusIcon->setProperty("style", style);
	Repolish(statusText);
	Repolish(statusIcon);
	statusText->adjustSize();
}

void DocRowRecord::Show(int state, const QString &text)
{
	SetRowState(state, text);
	SetOperationState(state);
}

void DocRowRecord::ShowUploadProgress(long long bytes, long long total)
{
	// An unknown total would divide by zero; the row keeps what it shows.
	if (total == 0)
		return;
	// 512 of 2048 bytes gives 25. A count past the total gives over 100, and the row falls back to
	// the plain upload text.
	const int percent = int(double(bytes) * 100.0 / double(total));
	Show(Upload, percent <= 100 ? QTStr("DocUploadProgress").arg(percent) : QString());
}

void DocRowRecord::ShowUploadResult(int code)
{
	if (code == 0)
		Show(Upload, QTStr("DocUploadSuccess"));
	else
		Show(Failed, QTStr("DocUploadFailed"));
}

// The conversion codes the pipeline raises: 0 converted, 7 converting, 8 failed.
bool DocRowRecord::ShowConversion(int code, const QString &content)
{
	// Returns true while the conversion still runs, which the dialog uses to keep or end its
	// timeout. A code not listed counts as running.
	switch (code) {
	case 0:
		Show(Succeed, QString());
		return false;
	case 7:
		Show(Convert, QTStr("DocTransforming"));
		return true;
	case 8:
		Show(Failed, QTStr("DocTransformFailed"));
		return false;
	default:
		Show(Convert, content);
		return true;
	}
}

void DocRowRecord::SetOperationState(int state)
{
	// An unchanged state must not reset the enabled flags, or the Apply button greyed by the
	// dialog would open again. A caller that wants it open in the same state calls
	// SetApplyEnabled.
	if (state == operationState)
		return;
	operationState = state;
	applyEnabled = state == Succeed;
	// No deletion during an upload, nor a second one while the first is pending.
	deleteEnabled = state != Upload && !deleting;
	ShowOperations();
}

void DocRowRecord::SetApplyEnabled(bool enabled)
{
	applyEnabled = enabled;
	ShowOperations();
}

void DocRowRecord::SetDeleteEnabled(bool enabled)
{
	deleteEnabled = enabled;
	ShowOperations();
}

void DocRowRecord::SetConfirming(bool confirm)
{
	// Kept apart from the state, so progress that arrives meanwhile does not close the question.
	confirming = confirm;
	ShowOperations();
}

void DocRowRecord::ShowOperations()
{
	if (!operationStack || !applyButton || !retryButton || !deleteButton)
		return;
	const int state = operationState;
	// Apply is hidden while converting and after a failure. During upload and download it shows,
	// but a change to either state turns it grey.
	applyButton->setVisible(state == Succeed || state == Upload || state == Download);
	applyButton->setEnabled(applyEnabled);
	deleteButton->setVisible(true);
	deleteButton->setEnabled(deleteEnabled);
	retryButton->setVisible(state == Failed);
	operationStack->setCurrentWidget(confirming ? operationPage1 : operationPage0);
}
