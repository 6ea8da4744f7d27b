#include "DocManagerDialog.h"
#include "ui_DocManagerDialog.h"

#include "BasicTips.h"
#include "ConversionWatch.h"
#include "DocRowRecord.h"
#include "DocumentStore.h"
#include "DocumentUploadRules.h"
#include "EngineEventObserve.h"
#include "FileDialogs.h"
#include "FileMd5Worker.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "ToolTipWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <util/base.h>

namespace
{

const char *const kManagerEvents[] = {"OnUploadProcess",   "OnUploadComplete",	    "OnTranfromComplete",
			       "OnDownloadProcess", "OnUpdateListComplete", "OnAddDocument",
			       "OnRemoveDocument",  "OnLoadDocument"};
const QString kDocumentFilter = QStringLiteral(" (*.ppt *.pptx *.doc *.docx *.pdf *.xls *.xlsx);;");
const QString kImageFilter = QStringLiteral("(*.png *.bmp *.webp *.tiff *.tif *.jpeg *.jpg)");
const QString kPlainType = QStringLiteral("common");
const QString kAnimatedType = QStringLiteral("animate");
const int kRefreshGuardMs = 5000;
const int kOperationColumnWidth = 106;

} // namespace

DocManagerDialog::DocManagerDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), ui(new Ui::DocManagerDialog)
{
	ui->setupUi(this);
	ui->titleBar->SetTitle(this, QTStr("DocManagerTitle"));
	setWindowTitle(QTStr("DocManagerTitle"));
	setMinimumWidth(720);
	setMaximumHeight(500);
	setAcceptDrops(true);
	ui->addButton->installEventFilter(this);
	ui->moreButton->SetStatusText(QTStr("More"), QTStr("Collect"));
	DocRowRecord::SetUpTable(ui->docTable, kOperationColumnWidth - 10);

	ui->docTips->setTextFormat(Qt::RichText);
	ui->docTips->setWordWrap(false);
	ui->docTips->setMinimumWidth(std::min(ui->docTips->sizeHint().width(), 560));
	ui->docTips->setWordWrap(true);
	ensurePolished();
	on_moreButton_clicked(false);

	RoomClient *room = RoomClient::Instance();
	const bool animation = room && room->GetLiveScene() == LiveScenePpt &&
			       room->GetLoginData().pptAnimationEnabled;
	ui->animationBtn->setVisible(animation);
	if (!animation)
		ui->animationBtn->setChecked(false);

	md5Worker = new FileMd5Worker(this);
	connect(md5Worker, &FileMd5Worker::Finished, this, &DocManagerDialog::OnFileRead);
	conversions = new ConversionWatch(this);
	connect(conversions, &ConversionWatch::TimedOut, this,
		&DocManagerDialog::OnConversionTimedOut);

	ClearTable(true);
	if (room) {
		room->ForEachDocument([this](const std::string &fileId, const std::string &fileName,
					     const std::string &docType, bool waitConvert) {
			AddDocumentRow(QString::fromStdString(fileId),
				       QString::fromStdString(fileName),
				       QString::fromStdString(docType),
				       waitConvert ? Convert : Succeed, false);
		});
	}
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *event : kManagerEvents)
			hub->Subscribe(event, this);
	}

	refreshTimer = new QTimer(this);
	refreshTimer->setSingleShot(true);
	refreshTimer->start(kRefreshGuardMs);
	if (room)
		room->RequestDocumentList(-1, -1, -1);
}

// The hub forgets a receiver that is destroyed.
DocManagerDialog::~DocManagerDialog()
{
	ClearTable(false);
	delete ui;
}

QTableWidget *DocManagerDialog::Table() const
{
	return ui->docTable;
}

const DocRowRecord *DocManagerDialog::Row(const QString &fileId) const
{
	return Find(fileId);
}

DocRowRecord *DocManagerDialog::Find(const QString &fileId) const
{
	return rows.value(fileId, nullptr);
}

bool DocManagerDialog::IsReadingFiles() const
{
	return md5Worker->IsBusy();
}

void DocManagerDialog::SetConversionTimeoutMs(int ms)
{
	ConversionWatch::SetTimeoutMs(ms);
}

void DocManagerDialog::ShowTip(const char *key, TipLevel level)
{
	BasicTips::ShowTips(ui->mainWidget, QTStr(key), level);
}

void DocManagerDialog::AddDocumentFile(const QString &path)
{
	const QFileInfo file(path);
	if (!file.isFile())
		return;
	if (!IsDocumentSuffix(file.suffix().toStdString())) {
		blog(LOG_WARNING, "no this filter file");
		ShowTip("NoSupportDocument", TipWarning);
		return;
	}
	if (file.size() == 0) {
		ShowTip("EmptyDocument", TipWarning);
		return;
	}
	md5Worker->Queue(path, ui->animationBtn->isChecked() ? kAnimatedType : kPlainType);
	UpdateBusy();
}

void DocManagerDialog::UpdateBusy()
{
	const bool busy = IsReadingFiles();
	ui->addButton->setEnabled(!busy);
	ui->addButton->setText(busy ? QTStr("DocReadingFile") : QTStr("UploadDocument"));
	if (busy)
		setCursor(Qt::BusyCursor);
	else
		unsetCursor();
}

void DocManagerDialog::OnFileRead(const QString &path, const QString &type, const QString &md5)
{
	RoomClient *room = RoomClient::Instance();
	if (md5.isEmpty()) {
		ShowTip("DocFileUnreadable", TipWarning);
	} else if (room) {
		const QString channel = QString::fromStdString(room->GetLoginData().account);
		const QString fileId = md5 + channel + type;
		if (HasRow(fileId)) {
			ShowTip("ExistDocument", TipWarning);
		} else {
			AddDocumentRow(fileId, path, type, Upload, true);
			room->UploadDocument(path.toStdString(), fileId.toStdString(),
					     type.toUtf8().constData());
		}
	}
	UpdateBusy();
}

bool DocManagerDialog::HasRow(const QString &fileId) const
{
	QTableWidget *table = ui->docTable;
	for (int row = 0; row < table->rowCount(); row++) {
		QTableWidgetItem *item = table->item(row, NameColumn);
		if (item && item->data(FileIdRole).toString() == fileId)
			return true;
	}
	return false;
}

void DocManagerDialog::AddDocumentRow(const QString &fileId, const QString &path,
				      const QString &type, int state, bool warn)
{
	if (HasRow(fileId)) {
		if (warn)
			ShowTip("ExistDocument", TipWarning);
		return;
	}
	QTableWidget *table = ui->docTable;
	QTableWidgetItem *first = table->rowCount() > 0 ? table->item(0, NameColumn) : nullptr;
	if (table->rowCount() == 0 || (first && first->data(FilePathRole).toString().isEmpty()))
		ClearTable(false);

	table->insertRow(0);
	auto *record = new DocRowRecord();
	delete rows.value(fileId, nullptr);
	rows.insert(fileId, record);
	record->path = path;
	record->conversionType = type;
	record->nameItem = new QTableWidgetItem();
	record->nameItem->setData(FileIdRole, fileId);
	record->nameItem->setData(FilePathRole, path);
	record->nameItem->setData(DocTypeRole, type);
	table->setItem(0, NameColumn, record->nameItem);
	// A file being uploaded shows its file name; a document of the service shows its name
	// as the service gives it, "/" and all.
	const QString shownName = state == Upload ? QFileInfo(path).fileName() : path;
	table->setCellWidget(0, NameColumn,
			     DocRowRecord::MakeNameCell(shownName, type == kAnimatedType));
	table->setCellWidget(0, StatusColumn, record->MakeStatusCell());
	table->setCellWidget(0, OperationColumn, record->MakeOperationCell());
	record->Show(state, QString());
	WatchConversion(record, state == Convert);

	connect(record->deleteButton, &QPushButton::clicked, this, [this, fileId] {
		if (DocRowRecord *row = Find(fileId)) {
			row->operationStack->setCurrentWidget(row->operationPage1);
			ui->docTable->scrollToItem(row->nameItem);
		}
	});
	connect(record->cancelButton, &QPushButton::clicked, this, [this, fileId] {
		if (DocRowRecord *row = Find(fileId))
			row->operationStack->setCurrentWidget(row->operationPage0);
	});
	connect(record->confirmButton, &QPushButton::clicked, this,
		[this, fileId] { OnDeleteConfirmed(fileId); });
	connect(record->retryButton, &QPushButton::clicked, this, [this, fileId] { OnRetry(fileId); });
	connect(record->applyButton, &QPushButton::clicked, this, [this, fileId] { OnApply(fileId); });
	table->scrollToItem(record->nameItem);
}

void DocManagerDialog::ClearTable(bool showEmpty)
{
	QTableWidget *table = ui->docTable;
	qDeleteAll(rows);
	rows.clear();
	conversions->Clear();
	table->clearSpans();
	table->setRowCount(0);
	if (!showEmpty)
		return;
	table->insertRow(0);
	for (int column = NameColumn; column <= OperationColumn; column++)
		table->setItem(0, column, new QTableWidgetItem());
	auto *empty = new QLabel(QTStr("NoMoreContent"));
	empty->setObjectName(QStringLiteral("emptyLabel"));
	empty->setAlignment(Qt::AlignCenter);
	empty->setMinimumWidth(width() - 32);
	table->setCellWidget(0, NameColumn, empty);
	table->setSpan(0, NameColumn, 1, 3);
}

void DocManagerDialog::OnApply(const QString &fileId)
{
	if (fileId == appliedFileId)
		return;
	StartApply(fileId);
}

void DocManagerDialog::StartApply(const QString &fileId)
{
	RoomClient *room = RoomClient::Instance();
	if (!room)
		return;
	if (DocRowRecord *previous = appliedFileId.isEmpty() ? nullptr : Find(appliedFileId)) {
		room->StopPageDownload(appliedFileId.toStdString());
		previous->Show(Succeed, QString());
		previous->applyButton->setEnabled(true);
	}
	appliedFileId = fileId;
	if (DocRowRecord *record = Find(fileId))
		record->applyButton->setEnabled(false);
	room->OpenLocalDocument(fileId.toStdString());
}

// The applied document's pages are all there: the dialog has done its part.
void DocManagerDialog::FinishApply(const QString &fileId)
{
	DocRowRecord *record = Find(fileId);
	if (record)
		record->Show(Succeed, QTStr("DocDownloadSuccess"));
	if (fileId != appliedFileId)
		return;
	if (record)
		record->applyButton->setEnabled(true);
	appliedFileId.clear();
	hide();
}

void DocManagerDialog::OnRetry(const QString &fileId)
{
	DocRowRecord *record = Find(fileId);
	if (!record)
		return;
	if (record->pagesFailed) {
		record->pagesFailed = false;
		record->Show(Download, QString());
		appliedFileId.clear();
		StartApply(fileId);
		return;
	}
	RoomClient *room = RoomClient::Instance();
	if (!room)
		return;
	record->Show(Upload, QString());
	room->UploadDocument(record->path.toStdString(), fileId.toStdString(),
			     record->conversionType.toUtf8().constData());
}

void DocManagerDialog::OnDeleteConfirmed(const QString &fileId)
{
	DocRowRecord *record = Find(fileId);
	RoomClient *room = RoomClient::Instance();
	if (!record || !room)
		return;
	record->deleting = true;
	record->operationStack->setCurrentWidget(record->operationPage0);
	record->deleteButton->setEnabled(false);
	room->RequestDeleteDoc(fileId.toStdString());
}

void DocManagerDialog::on_addButton_clicked()
{
	for (const QString &path : OpenDocumentFilesDialog(this, kDocumentFilter, kImageFilter)) {
		if (!path.isEmpty())
			AddDocumentFile(path);
	}
}

void DocManagerDialog::on_refreshButton_clicked()
{
	if (refreshTimer->isActive())
		return;
	refreshTimer->start(kRefreshGuardMs);
	if (RoomClient *room = RoomClient::Instance())
		room->RequestDocumentList(-1, -1, -1);
}

void DocManagerDialog::on_moreButton_clicked(bool checked)
{
	if (checked) {
		ui->docTips->setMaximumHeight(QWIDGETSIZE_MAX);
		ui->docTips->adjustSize();
		ui->tipWidget->setFixedHeight(ui->docTips->height() + 2);
	} else {
		// Folded, the tips show their first two lines whole.
		ui->docTips->setMaximumHeight(2 * ui->docTips->fontMetrics().lineSpacing());
		ui->tipWidget->setFixedHeight(34);
	}
}

void DocManagerDialog::OnUpdateListComplete(int code, QString)
{
	if (code == DocumentStore::DeleteFailed) {
		// The service kept the documents it was asked to delete.
		for (DocRowRecord *record : rows) {
			if (!record->deleting)
				continue;
			record->deleting = false;
			record->deleteButton->setEnabled(true);
		}
		ShowTip("DocDeleteFailed", TipWarning);
		return;
	}
	refreshTimer->stop();
	ShowTip(code == 0 ? "DocRefreshSuccess" : "DocRefreshFailed",
		code == 0 ? TipSuccess : TipWarning);
}

void DocManagerDialog::OnAddDocument(QString fileName, QString fileId, QString docType,
				     bool waitConvert)
{
	AddDocumentRow(fileId, fileName, docType, waitConvert ? Convert : Succeed, false);
}

void DocManagerDialog::OnRemoveDocument(QString fileId)
{
	QTableWidget *table = ui->docTable;
	for (int row = 0; row < table->rowCount(); row++) {
		QTableWidgetItem *item = table->item(row, NameColumn);
		if (!item || item->data(FileIdRole).toString() != fileId)
			continue;
		table->removeRow(row);
		delete rows.take(fileId);
		conversions->Watch(fileId, false);
		break;
	}
	if (fileId == appliedFileId)
		appliedFileId.clear();
	if (table->rowCount() == 0)
		ClearTable(true);
}

void DocManagerDialog::OnUploadProcess(QString fileId, qlonglong byte, qlonglong totalByte)
{
	if (DocRowRecord *record = Find(fileId))
		record->ShowUploadProgress(byte, totalByte);
}

void DocManagerDialog::OnUploadComplete(QString fileId, int code, QString)
{
	DocRowRecord *record = Find(fileId);
	if (!record)
		return;
	record->ShowUploadResult(code);
	// A file uploaded waits for its conversion.
	WatchConversion(record, code == 0);
}

void DocManagerDialog::OnTranfromComplete(QString fileId, int code, QString content)
{
	if (DocRowRecord *record = Find(fileId))
		WatchConversion(record, record->ShowConversion(code, content));
}

void DocManagerDialog::OnDownloadProcess(QString fileId, int index, int total)
{
	DocRowRecord *record = Find(fileId);
	if (!record)
		return;
	if (index < 0) {
		// A page image could not be fetched: the pipeline gave up on the pages.
		record->pagesFailed = true;
		record->Show(Failed, QTStr("DocDownloadFailed"));
		if (fileId == appliedFileId)
			appliedFileId.clear();
		return;
	}
	if (total <= 0 || index > total)
		return;
	const int percent = int(index * 100.0 / total);
	if (percent < 100) {
		record->Show(Download, QTStr("DocDownloadProgress").arg(percent));
		return;
	}
	FinishApply(fileId);
}

// Documents without page images are announced without any download progress.
void DocManagerDialog::OnLoadDocument(QString content)
{
	if (appliedFileId.isEmpty())
		return;
	JsonRef root = JsonRef::Load(content.toStdString());
	if (QString::fromUtf8(JsonGetString(root.get(), "fileId")) == appliedFileId)
		FinishApply(appliedFileId);
}

void DocManagerDialog::WatchConversion(DocRowRecord *record, bool waiting)
{
	conversions->Watch(record->nameItem->data(FileIdRole).toString(), waiting);
}

// A conversion that has not ended in time is shown as failed, with Retry.
void DocManagerDialog::OnConversionTimedOut(const QString &fileId)
{
	if (DocRowRecord *record = Find(fileId))
		record->Show(Failed, QTStr("DocTransformTimeout"));
}

bool DocManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == ui->addButton && ui->animationBtn->isChecked()) {
		if (event->type() == QEvent::Enter) {
			if (!animationTip) {
				animationTip = new ToolTipWidget(0, this);
				animationTip->SetText(QTStr("DocAnimationTips"));
				animationTip->SetAutoHide(true);
			}
			animationTip->ShowAt(ui->addButton->mapToGlobal(ui->addButton->rect().bottomLeft()));
		} else if (event->type() == QEvent::Leave && animationTip) {
			animationTip->StartHideTimer();
		}
	}
	return QDialog::eventFilter(watched, event);
}

void DocManagerDialog::dragEnterEvent(QDragEnterEvent *event)
{
	event->acceptProposedAction();
}

void DocManagerDialog::dropEvent(QDropEvent *event)
{
	for (const QUrl &url : event->mimeData()->urls())
		AddDocumentFile(url.toLocalFile());
}
