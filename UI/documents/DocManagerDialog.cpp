/*
 * Drives the document table from three sides: the host's clicks and drops, the MD5 worker's
 * results and the hub's events. A file passes through AddDocumentFile, the worker and OnFileRead,
 * where it gets its id, a row and its upload; later events name a document by that id and reach
 * its record through Find. New records belong to waitingRows until AddWaitingRows moves them into
 * the model, while the rows hash only points at them. appliedFileId names the one document being
 * applied and is empty otherwise. Cell widgets are built from the records and can be dropped and
 * rebuilt as the table scrolls.
 */
#include "DocManagerDialog.h"
#include "ui_DocManagerDialog.h"

#include "BasicTips.h"
#include "ConversionWatch.h"
#include "DocRowRecord.h"
#include "DocTableModel.h"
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
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <util/base.h>

namespace
{

// Each name is spelled exactly like the slot of the dialog that handles it, "Tranfrom" included,
// so a rename has to change both.
const char *const kManagerEvents[] = {"OnUploadProcess",   "OnUploadComplete",	    "OnTranfromComplete",
			       "OnDownloadProcess", "OnUpdateListComplete", "OnAddDocument",
			       "OnRemoveDocument",  "OnLoadDocument"};
const QString kDocumentFilter = QStringLiteral(" (*.ppt *.pptx *.doc *.docx *.pdf *.xls *.xlsx);;");
const QString kImageFilter = QStringLiteral("(*.png *.bmp *.webp *.tiff *.tif *.jpeg *.jpg)");
// The type is the tail of a document's id, so one file uploaded both ways makes two documents.
const QString kPlainType = QStringLiteral("common");
const QString kAnimatedType = QStringLiteral("animate");
// A refresh within this time of the last request is ignored, unless the answer came first and
// stopped the timer.
const int kRefreshGuardMs = 5000;
const int kRowWidgetDelayMs = 40;
// Rows out of view on either side that keep their widgets.
const int kRowsKeptAround = 10;
const int kOperationColumnWidth = 106;

} // namespace

DocManagerDialog::DocManagerDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), ui(new Ui::DocManagerDialog)
{
	// setupUi also connects the on_<object>_<signal> slots by name, so renaming a button in the
	// form cuts its slot off.
	ui->setupUi(this);
	ui->titleBar->SetTitle(this, QTStr("DocManagerTitle"));
	setWindowTitle(QTStr("DocManagerTitle"));
	setMinimumWidth(720);
	setMaximumHeight(500);
	setAcceptDrops(true);
	ui->addButton->installEventFilter(this);
	ui->moreButton->SetStatusText(QTStr("More"), QTStr("Collect"));
	model = new DocTableModel(this);
	// The model goes in before SetUpTable, because column widths can only be set on columns that
	// exist.
	ui->docTable->setModel(model);
	DocRowRecord::SetUpTable(ui->docTable, kOperationColumnWidth - 10);
	// Rows that come into view get their widgets, and rows far out of view give theirs
	// up: as the table scrolls, and soon after rows come and go (a burst of documents
	// makes the widgets of the rows in view once, not for every row that passes through).
	rowWidgetTimer = new QTimer(this);
	rowWidgetTimer->setSingleShot(true);
	rowWidgetTimer->setInterval(kRowWidgetDelayMs);
	connect(rowWidgetTimer, &QTimer::timeout, this, &DocManagerDialog::MakeVisibleRowWidgets);
	connect(ui->docTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
		&DocManagerDialog::MakeVisibleRowWidgets);
	// A running timer is left alone rather than restarted, so a steady stream of new rows cannot
	// keep putting the widgets off: they come 40 ms after the first change.
	auto soon = [this] {
		if (!rowWidgetTimer->isActive())
			rowWidgetTimer->start();
	};
	connect(model, &QAbstractItemModel::rowsInserted, this, soon);
	connect(model, &QAbstractItemModel::rowsRemoved, this, soon);
	connect(model, &QAbstractItemModel::modelReset, this, soon);
	// The placeholder row's span goes with it.
	connect(model, &QAbstractItemModel::modelAboutToBeReset, ui->docTable,
		&QTableView::clearSpans);
	// The viewport gets its own resize events, which the dialog only sees through a filter.
	ui->docTable->viewport()->installEventFilter(this);

	// Wrapping is off just while the size hint is read, so the hint gives the width of the
	// unwrapped text; the minimum width is that or 560, whichever is less.
	ui->docTips->setTextFormat(Qt::RichText);
	ui->docTips->setWordWrap(false);
	ui->docTips->setMinimumWidth(std::min(ui->docTips->sizeHint().width(), 560));
	ui->docTips->setWordWrap(true);
	// Polishing first gives the tips their styled font, whose line height the folded size below is
	// worked out from.
	ensurePolished();
	on_moreButton_clicked(false);

	RoomClient *room = RoomClient::Instance();
	const bool animation = room && room->GetLiveScene() == LiveScenePpt &&
			       room->GetLoginData().pptAnimationEnabled;
	ui->animationBtn->setVisible(animation);
	// A hidden box must not stay checked: AddDocumentFile reads it to choose the type.
	if (!animation)
		ui->animationBtn->setChecked(false);

	md5Worker = new FileMd5Worker(this);
	connect(md5Worker, &FileMd5Worker::Finished, this, &DocManagerDialog::OnFileRead);
	// Must exist before AddListedRows runs, since MakeRecord reports each new record to it.
	conversions = new ConversionWatch(this);
	connect(conversions, &ConversionWatch::TimedOut, this,
		&DocManagerDialog::OnConversionTimedOut);

	// The channel's documents as the room client holds them: the newest first, the first
	// few hundred before the table shows and the others over the next turns of the event
	// loop, so a channel of any size opens at once.
	if (room) {
		room->ForEachDocument([this](const std::string &fileId, const std::string &fileName,
					     const std::string &docType, bool waitConvert) {
			listedRows.push_back({fileId, fileName, docType, waitConvert});
		});
	}
	AddListedRows();
	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *event : kManagerEvents)
			hub->Subscribe(event, this);
	}

	refreshTimer = new QTimer(this);
	refreshTimer->setSingleShot(true);
	// The request below counts as a refresh, so the guard starts with the dialog.
	refreshTimer->start(kRefreshGuardMs);
	if (room)
		room->RequestDocumentList(-1, -1, -1);
}

// The hub forgets a receiver that is destroyed.
DocManagerDialog::~DocManagerDialog()
{
	// Needs ui and the model, so it runs before ui is deleted and before the base class destroys
	// the child objects.
	ClearTable();
	delete ui;
}

QTableView *DocManagerDialog::Table() const
{
	return ui->docTable;
}

const DocRowRecord *DocManagerDialog::Row(const QString &fileId) const
{
	return Find(fileId);
}

// Gives null for an unknown id, which callers must expect: an event may name a document that was
// removed or never listed.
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
	// Anything that is not an existing file, an empty path or a folder for example, is dropped
	// without a toast.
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
	// The type is fixed here and comes back with the MD5, so switching the animation box while a
	// file is being read does not change that file.
	md5Worker->Queue(path, ui->animationBtn->isChecked() ? kAnimatedType : kPlainType);
	UpdateBusy();
}

void DocManagerDialog::UpdateBusy()
{
	// Called after a file is queued and after each result, so the button opens again once the
	// worker has nothing left. Only the button is closed meanwhile; a drop still queues its files.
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
	// An empty MD5 is how the worker reports a file it could not read.
	if (md5.isEmpty()) {
		ShowTip("DocFileUnreadable", TipWarning);
	} else if (room) {
		const QString channel = QString::fromStdString(room->GetLoginData().account);
		// The same content, account and type always give the same id: MD5 "ab12", account "room7"
		// and type "common" make "ab12room7common". That is how a second upload of a file is
		// noticed, whatever its name.
		const QString fileId = md5 + channel + type;
		if (HasRow(fileId)) {
			ShowTip("ExistDocument", TipWarning);
		} else {
			// The row comes before the upload starts, so that the first progress event already
			// finds its record.
			AddDocumentRow(fileId, path, type, Upload, true);
			room->UploadDocument(path.toStdString(), fileId.toStdString(),
					     type.toUtf8().constData());
		}
	}
	UpdateBusy();
}

bool DocManagerDialog::HasRow(const QString &fileId) const
{
	// Also true for records still in waitingRows, but not for those in listedRows, which have no
	// record yet.
	return rows.contains(fileId);
}

std::unique_ptr<DocRowRecord> DocManagerDialog::MakeRecord(const QString &fileId,
							     const QString &path,
							     const QString &type, int state)
{
	// The caller gets the ownership and must hand the record to waitingRows or the model; rows
	// keeps a bare pointer, which OnRemoveDocument takes out before the record is destroyed.
	auto record = std::make_unique<DocRowRecord>();
	record->fileId = fileId;
	record->path = path;
	record->conversionType = type;
	// A file being uploaded shows its file name; a document of the service shows its name
	// as the service gives it, "/" and all.
	record->name = state == Upload ? QFileInfo(path).fileName() : path;
	record->Show(state, QString());
	rows.insert(fileId, record.get());
	// Comes after fileId is set, as the watch goes by it. Only a document that starts out
	// converting is timed.
	WatchConversion(record.get(), state == Convert);
	return record;
}

DocRowRecord *DocManagerDialog::AddDocumentRow(const QString &fileId, const QString &path,
					       const QString &type, int state, bool warn)
{
	if (HasRow(fileId)) {
		if (warn)
			ShowTip("ExistDocument", TipWarning);
		return nullptr;
	}
	// Moving the unique_ptr later leaves the record at its address, so the pointer in rows and the
	// one returned here stay good.
	waitingRows.push_back(MakeRecord(fileId, path, type, state));
	// A burst of documents (the channel's list) joins the table in one step.
	if (!addQueued) {
		addQueued = true;
		QTimer::singleShot(0, this, &DocManagerDialog::AddWaitingRows);
	}
	return waitingRows.back().get();
}

void DocManagerDialog::AddListedRows()
{
	std::vector<std::unique_ptr<DocRowRecord>> older;
	// Taken from the back, where the newest are, and added at the bottom, so the order holds from
	// one turn to the next. 250 documents come as 100, 100 and 50; one skipped as already listed
	// does not count towards the 100.
	while (!listedRows.empty() && older.size() < rowsPerTurn) {
		const ListedRow listed = std::move(listedRows.back());
		listedRows.pop_back();
		const QString fileId = QString::fromStdString(listed.fileId);
		// Announced meanwhile: in the table already.
		if (HasRow(fileId))
			continue;
		older.push_back(MakeRecord(fileId, QString::fromStdString(listed.fileName),
					   QString::fromStdString(listed.docType),
					   listed.waitConvert ? Convert : Succeed));
	}
	model->AddAtBottom(std::move(older));
	if (!listedRows.empty())
		QTimer::singleShot(0, this, &DocManagerDialog::AddListedRows);
}

void DocManagerDialog::AddWaitingRows()
{
	// Reset before the early return, or later documents would never queue another turn. The list
	// can be empty here when the waiting documents were all removed in the meantime.
	addQueued = false;
	if (waitingRows.empty())
		return;
	// Taken before the move, which leaves the vector without the record.
	const DocRowRecord *newest = waitingRows.back().get();
	model->AddAtTop(std::move(waitingRows));
	// A moved-from vector has no promised content, so it is emptied before it is used again.
	waitingRows.clear();
	// The newest document shows, as each one added did.
	ScrollToRecord(newest);
}

void DocManagerDialog::ScrollToRecord(const DocRowRecord *record)
{
	// A record that still waits to join the table has no row, and nothing scrolls.
	const int row = model->RowOf(record);
	if (row >= 0)
		ui->docTable->scrollTo(model->index(row, NameColumn));
}

void DocManagerDialog::MakeVisibleRowWidgets()
{
	// This pass does the work of a pending one.
	rowWidgetTimer->stop();
	QTableView *table = ui->docTable;
	const int count = model->rowCount();
	if (count == 0)
		return;
	const int height = table->viewport()->height();
	int first = table->rowAt(0);
	int last = table->rowAt(std::max(0, height - 1));
	if (first < 0)
		first = 0;
	// A view not laid out yet counts as high as the dialog may get.
	if (last < 0)
		last = std::min(count - 1, first + std::max(height, maximumHeight()) /
						    DocRowRecord::RowHeight);
	// The widgets of rows far out of view go: the view keeps none for rows never seen.
	for (auto it = rowsWithWidgets.begin(); it != rowsWithWidgets.end();) {
		// A persistent index follows its row as others come and go, and turns invalid once the row
		// is removed; then only the entry is left to erase. With rows 20 to 30 in view, rows 10 to
		// 40 keep their widgets.
		const QPersistentModelIndex &shown = *it;
		const bool keep = shown.isValid() && shown.row() >= first - kRowsKeptAround &&
				  shown.row() <= last + kRowsKeptAround;
		if (keep) {
			++it;
			continue;
		}
		if (shown.isValid()) {
			// Setting a null widget makes the view delete the old one. The record keeps the state
			// that the cells are rebuilt from.
			for (int column = NameColumn; column <= OperationColumn; ++column)
				table->setIndexWidget(model->index(shown.row(), column), nullptr);
		}
		it = rowsWithWidgets.erase(it);
	}
	for (int row = first; row <= last && row < count; ++row)
		MakeRowWidgets(row);
}

void DocManagerDialog::MakeRowWidgets(int row)
{
	QTableView *table = ui->docTable;
	const QModelIndex name = model->index(row, NameColumn);
	// The name cell stands for the whole row: a row that has it has its other widgets too, so
	// repeated passes cost little.
	if (table->indexWidget(name))
		return;
	DocRowRecord *record = model->At(row);
	if (!record) {
		// The placeholder row: one label across the three columns.
		auto *empty = new QLabel(QTStr("NoMoreContent"));
		empty->setObjectName(QStringLiteral("emptyLabel"));
		empty->setAlignment(Qt::AlignCenter);
		empty->setMinimumWidth(width() - 32);
		table->setSpan(row, NameColumn, 1, 3);
		table->setIndexWidget(name, empty);
		return;
	}
	rowsWithWidgets.push_back(QPersistentModelIndex(name));
	table->setIndexWidget(name, DocRowRecord::MakeNameCell(record->name,
								record->conversionType == kAnimatedType));
	// These two calls create the status labels and the buttons, so they come before the
	// connections below.
	table->setIndexWidget(model->index(row, StatusColumn), record->MakeStatusCell());
	table->setIndexWidget(model->index(row, OperationColumn), record->MakeOperationCell());

	// The handlers keep the id instead of the record's pointer, because the document may be gone
	// by the time a button is clicked; Find then gives null.
	const QString fileId = record->fileId;
	connect(record->deleteButton, &QPushButton::clicked, this, [this, fileId] {
		if (DocRowRecord *found = Find(fileId)) {
			found->SetConfirming(true);
			ScrollToRecord(found);
		}
	});
	connect(record->cancelButton, &QPushButton::clicked, this, [this, fileId] {
		if (DocRowRecord *found = Find(fileId))
			found->SetConfirming(false);
	});
	connect(record->confirmButton, &QPushButton::clicked, this,
		[this, fileId] { OnDeleteConfirmed(fileId); });
	connect(record->retryButton, &QPushButton::clicked, this, [this, fileId] { OnRetry(fileId); });
	connect(record->applyButton, &QPushButton::clicked, this, [this, fileId] { OnApply(fileId); });
}

void DocManagerDialog::ClearTable()
{
	// The bare pointers go first, before the records they point at are destroyed with waitingRows
	// and the model.
	rows.clear();
	waitingRows.clear();
	listedRows.clear();
	rowsWithWidgets.clear();
	conversions->Clear();
	ui->docTable->clearSpans();
	model->Clear();
}

void DocManagerDialog::showEvent(QShowEvent *event)
{
	// The base class goes first; the rows in view are then worked out anew for the dialog as
	// shown.
	QDialog::showEvent(event);
	MakeVisibleRowWidgets();
}

void DocManagerDialog::OnApply(const QString &fileId)
{
	// A second click on the document being applied must not start its download over.
	if (fileId == appliedFileId)
		return;
	StartApply(fileId);
}

void DocManagerDialog::StartApply(const QString &fileId)
{
	RoomClient *room = RoomClient::Instance();
	if (!room)
		return;
	// One document is applied at a time: the one before has its download stopped and its row set
	// back to ready.
	if (DocRowRecord *previous = appliedFileId.isEmpty() ? nullptr : Find(appliedFileId)) {
		room->StopPageDownload(appliedFileId.toStdString());
		previous->Show(Succeed, QString());
		// Needed beside Show, which leaves the buttons alone when the state stays Succeed. That is
		// so when no progress had come yet, and Apply would stay grey.
		previous->SetApplyEnabled(true);
	}
	// Set before the call below, so that the events it brings about are matched to this document.
	appliedFileId = fileId;
	if (DocRowRecord *record = Find(fileId))
		record->SetApplyEnabled(false);
	room->OpenLocalDocument(fileId.toStdString());
}

// The applied document's pages are all there: the dialog has done its part.
void DocManagerDialog::FinishApply(const QString &fileId)
{
	DocRowRecord *record = Find(fileId);
	if (record)
		record->Show(Succeed, QTStr("DocDownloadSuccess"));
	// Pages of a document that is not the applied one only update its row; the dialog stays open.
	if (fileId != appliedFileId)
		return;
	if (record)
		record->SetApplyEnabled(true);
	// fileId may be a reference to appliedFileId itself, as OnLoadDocument passes it, so it must
	// not be read after this line.
	appliedFileId.clear();
	hide();
}

void DocManagerDialog::OnRetry(const QString &fileId)
{
	DocRowRecord *record = Find(fileId);
	if (!record)
		return;
	// Failed has two ways back. When only the pages failed, the document is still at the service
	// and just its pages are fetched again; otherwise the file is uploaded again under the same
	// id.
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
	// The row stays until OnRemoveDocument comes. The flag keeps Delete grey through state changes
	// until then, or until OnUpdateListComplete reports that the deletion failed.
	record->deleting = true;
	record->SetConfirming(false);
	record->SetDeleteEnabled(false);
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
		// The height limit is lifted first, or adjustSize would stop at the two folded lines.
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
	// Failed deletions arrive through this event as well. They are handled apart and leave the
	// refresh guard running.
	if (code == DocumentStore::DeleteFailed) {
		// The service kept the documents it was asked to delete.
		for (DocRowRecord *record : rows) {
			if (!record->deleting)
				continue;
			record->deleting = false;
			record->SetDeleteEnabled(true);
		}
		ShowTip("DocDeleteFailed", TipWarning);
		return;
	}
	// The answer has come, so the next refresh need not wait out the guard.
	refreshTimer->stop();
	if (code == DocumentStore::ListTooLarge)
		ShowTip("DocListTooLarge", TipWarning);
	else
		ShowTip(code == 0 ? "DocRefreshSuccess" : "DocRefreshFailed",
			code == 0 ? TipSuccess : TipWarning);
}

void DocManagerDialog::OnAddDocument(QString fileName, QString fileId, QString docType,
				     bool waitConvert)
{
	// No toast for a document already listed: the host did not add it, the service announced it.
	// Name and id change places between the two calls.
	AddDocumentRow(fileId, fileName, docType, waitConvert ? Convert : Succeed, false);
}

void DocManagerDialog::OnRemoveDocument(QString fileId)
{
	// Taken out of rows first, so no later event can find the record; the record itself lives
	// until it is erased from waitingRows or removed from the model.
	DocRowRecord *record = rows.take(fileId);
	if (!record)
		return;
	conversions->Watch(fileId, false);
	if (fileId == appliedFileId)
		appliedFileId.clear();
	for (auto it = waitingRows.begin(); it != waitingRows.end(); ++it) {
		if (it->get() == record) {
			waitingRows.erase(it);
			return;
		}
	}
	model->Remove(record);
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
	// A finished upload also ends any watch when it failed, since no conversion follows.
	record->ShowUploadResult(code);
	// A file uploaded waits for its conversion.
	WatchConversion(record, code == 0);
}

void DocManagerDialog::OnTranfromComplete(QString fileId, int code, QString content)
{
	// ShowConversion tells whether the conversion is still under way, and the watch goes on or
	// ends with it.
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
	// Guards the division and skips counts beyond the total.
	if (total <= 0 || index > total)
		return;
	// Rounded down, so 199 of 200 pages shows 99 and only the full count reaches 100 and ends the
	// apply.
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
	// Also the case when the page progress has already finished the apply, so it is not finished
	// twice.
	if (appliedFileId.isEmpty())
		return;
	JsonRef root = JsonRef::Load(content.toStdString());
	if (QString::fromUtf8(JsonGetString(root.get(), "fileId")) == appliedFileId)
		FinishApply(appliedFileId);
}

void DocManagerDialog::WatchConversion(DocRowRecord *record, bool waiting)
{
	conversions->Watch(record->fileId, waiting);
}

// A conversion that has not ended in time is shown as failed, with Retry.
void DocManagerDialog::OnConversionTimedOut(const QString &fileId)
{
	// The record stays listed, so a conversion result that still arrives replaces this text.
	if (DocRowRecord *record = Find(fileId))
		record->Show(Failed, QTStr("DocTransformTimeout"));
}

bool DocManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
	// A taller viewport brings rows into view without any scrolling.
	if (watched == ui->docTable->viewport() && event->type() == QEvent::Resize)
		MakeVisibleRowWidgets();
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
	// Both objects still get their events; the filter only looks on.
	return QDialog::eventFilter(watched, event);
}

void DocManagerDialog::dragEnterEvent(QDragEnterEvent *event)
{
	// Any drag is let in; AddDocumentFile checks each file when it is dropped.
	event->acceptProposedAction();
}

void DocManagerDialog::dropEvent(QDropEvent *event)
{
	// A URL that is not a local file gives an empty path, which AddDocumentFile ignores.
	for (const QUrl &url : event->mimeData()->urls())
		AddDocumentFile(url.toLocalFile());
}
