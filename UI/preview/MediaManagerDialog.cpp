#include "MediaManagerDialog.h"
#include "ui_MediaManagerDialog.h"
#include "ActionItemWidget.h"
#include "BasicMsgBox.h"
#include "FileDialogs.h"
#include "MediaItemWidget.h"
#include "MediaManagerHost.h"
#include "MediaPlayListFile.h"
#include "MediaRowDrag.h"
#include "OBSApp.h"
#include "PropertyPanelHelpers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

#include <enginekit/EngineSourceIds.h>

namespace
{

// The largest picture, frame rate and bit rate added without asking.
const int kMaxWidth = 1920;
const int kMaxHeight = 1200;
const int kMaxFps = 31;
const long long kMaxBitrate = 0xA00000;

// Column 0's item: whether the file was there when the row was made.
const int kExistsRole = Qt::UserRole + 1;

QString ItemPath(const QTableWidgetItem *item)
{
	return item ? item->data(Qt::UserRole).toString() : QString();
}

} // namespace

MediaManagerDialog::MediaManagerDialog(QWidget *parent, const std::string &account_)
    : QDialog(parent, Qt::Dialog | Qt::Tool | Qt::FramelessWindowHint), mainWindow(parent),
      host(dynamic_cast<MediaManagerHost *>(parent)), ui(new Ui::MediaManagerDialog),
      account(account_)
{
	ui->setupUi(this);
	resize(642, 455);
	ui->titleBar->SetTitle(this, QTStr("Media"));
	setWindowTitle(QTStr("Media"));
	ui->addButton->setText(QTStr("AddMediaFile"));
	ui->clearButton->setText(QTStr("ClearAllMedia"));
	ui->clearButton->SetIcons(":/res/images/common/media_delete_normal.svg",
				  ":/res/images/common/media_delete_active.svg");
	ui->tipsLabel->setText(QTStr("MediaFileTips"));

	QTableWidget *table = ui->mediaTable;
	table->setHorizontalHeaderLabels({QTStr("FileName"), QTStr("Operation")});
	table->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	table->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignCenter);
	QHeaderView *header = table->horizontalHeader();
	header->setFixedHeight(48);
	header->setSectionResizeMode(QHeaderView::Fixed);
	header->setStretchLastSection(true);
	table->setColumnWidth(0, 550);
	table->setColumnWidth(1, 120);
	table->verticalHeader()->setDefaultSectionSize(48);
	table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

	rowDrag = new MediaRowDrag(this);
	table->viewport()->installEventFilter(this);
	connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
		&MediaManagerDialog::MakeVisibleRowWidgets);

	filePath = MediaPlayListPath(account);
	if (!filePath.empty())
		mediaData = LoadMediaPlayList(filePath);
	AddPlaceholderRow();
}

MediaManagerDialog::~MediaManagerDialog()
{
	if (isVisible())
		StoreTable();
	SaveMediaData();
	delete ui;
}

QTableWidget *MediaManagerDialog::Table() const
{
	return ui->mediaTable;
}

void MediaManagerDialog::LoadSceneMedia()
{
	std::string scene;
	if (host) {
		if (OBSSource source = host->GetCurrentSceneSource())
			scene = obs_source_get_name(source);
		host->GetMediaState(playingPath, playingFlag);
	}
	if (scene == sceneName) {
		SetPlayingStatus(playingFlag);
		playingPath.clear();
		playingFlag = false;
		return;
	}
	sceneName = scene;
	ClearTable();
	AddPlaceholderRow();
	playMode = 0;
	OBSDataAutoRelease lists =
	    mediaData && !scene.empty() ? obs_data_get_obj(mediaData, scene.c_str()) : nullptr;
	if (lists) {
		SetPlayMode(int(obs_data_get_int(lists, "play_mode")));
		OBSDataArrayAutoRelease rows = obs_data_get_array(lists, "lists");
		const size_t count = obs_data_array_count(rows);
		for (size_t i = 0; i < count; ++i) {
			OBSDataAutoRelease row = obs_data_array_item(rows, i);
			AddItem(QString::fromUtf8(obs_data_get_string(row, "path")), false);
		}
	}
	// A playing file that is not in the list is not remembered for later rows.
	playingPath.clear();
	playingFlag = false;
}

void MediaManagerDialog::SetPlayMode(int mode)
{
	playMode = mode >= PlayModeSingle && mode <= PlayModeCircle ? mode : PlayModeSingle;
}

void MediaManagerDialog::AddItem(const QString &path, bool probe)
{
	if (path.isEmpty())
		return;
	const bool exists = QFileInfo(path).isFile();
	if (probe && !ProbeMedia(path))
		return;
	if (rowPaths.contains(path))
		return;
	if (IsListEmpty())
		ClearTable();

	QTableWidget *table = ui->mediaTable;
	const int row = table->rowCount();
	table->insertRow(row);
	auto *nameItem = new QTableWidgetItem();
	nameItem->setData(Qt::UserRole, path);
	nameItem->setData(kExistsRole, exists);
	auto *actionItem = new QTableWidgetItem();
	actionItem->setData(Qt::UserRole, path);
	table->setItem(row, 0, nameItem);
	table->setItem(row, 1, actionItem);
	rowPaths.insert(path);

	if (!playingPath.isEmpty() && path == playingPath) {
		currentItem = actionItem;
		playingPath.clear();
		SetPlayingStatus(playingFlag);
		playingFlag = false;
	}
	MakeVisibleRowWidgets();
}

void MediaManagerDialog::MakeVisibleRowWidgets()
{
	QTableWidget *table = ui->mediaTable;
	if (IsListEmpty())
		return;
	const int first = std::max(table->rowAt(0), 0);
	int last = table->rowAt(table->viewport()->height() - 1);
	if (last < 0)
		last = table->rowCount() - 1;
	for (int row = first; row <= last; ++row) {
		if (!table->cellWidget(row, 1))
			MakeRowWidgets(row);
	}
}

bool MediaManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
	if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
		MakeVisibleRowWidgets();
	return rowDrag->eventFilter(watched, event);
}

void MediaManagerDialog::MakeRowWidgets(int row)
{
	QTableWidget *table = ui->mediaTable;
	QTableWidgetItem *nameItem = table->item(row, 0);
	QTableWidgetItem *actionItem = table->item(row, 1);
	const bool exists = nameItem->data(kExistsRole).toBool();
	table->setCellWidget(row, 0,
			     new MediaItemWidget(table, FileNamePart(ItemPath(nameItem)), exists));
	auto *action = new ActionItemWidget(table, actionItem, exists);
	table->setCellWidget(row, 1, action);
	connect(action, &ActionItemWidget::signalPlay, this, &MediaManagerDialog::OnPlayItem);
	connect(action, &ActionItemWidget::signalDelete, this, &MediaManagerDialog::OnDeleteItem);
	if (actionItem == currentItem)
		ShowRowPlaying(row, currentPlaying);
}

bool MediaManagerDialog::ProbeMedia(const QString &path)
{
	obs_properties_t *props = obs_get_source_properties(EngineSourceIds::Media);
	obs_property_t *list = props ? obs_properties_get(props, "media_info") : nullptr;
	bool suitable = true;
	if (list) {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "media_path", path.toUtf8().constData());
		if (obs_property_modified(list, settings) && obs_property_list_item_count(list)) {
			int32_t width = 0, height = 0, fps = 0;
			int64_t bitrate = 0;
			for (size_t i = 0; i < obs_property_list_item_count(list); ++i) {
				const std::string name = obs_property_list_item_name(list, i);
				const long long value = obs_property_list_item_int(list, i);
				if (name == "width")
					width = int32_t(value);
				else if (name == "height")
					height = int32_t(value);
				else if (name == "fps")
					fps = int32_t(value);
				else if (name == "bitrate")
					bitrate = value;
			}
			suitable = width <= kMaxWidth && height <= kMaxHeight && fps <= kMaxFps &&
				   bitrate <= kMaxBitrate;
		}
	}
	obs_properties_destroy(props);
	if (suitable)
		return true;
	BasicMsgBox box(this, QTStr("MsgBox.MediaUnsuitableNotice").arg(FileNamePart(path)),
			QTStr("ContinueAdd"), QTStr("Basic.MsgBox.Cancel"),
			QTStr("Basic.MsgBox.Title"), 6);
	box.setMinimumWidth(560);
	return box.exec() == 1;
}

void MediaManagerDialog::on_addButton_clicked()
{
	for (const QString &path : OpenMediaFilesDialog(this))
		AddItem(path, true);
}

void MediaManagerDialog::dragEnterEvent(QDragEnterEvent *event)
{
	event->acceptProposedAction();
}

void MediaManagerDialog::dropEvent(QDropEvent *event)
{
	for (const QUrl &url : event->mimeData()->urls()) {
		if (url.isLocalFile())
			AddItem(url.toLocalFile(), true);
	}
}

void MediaManagerDialog::on_clearButton_clicked()
{
	if (IsListEmpty())
		return;
	if (BasicMsgBox::ShowMsgBox(this, QTStr("ClearAllContent"), QTStr("OK"), QTStr("Cancel"),
				    QString(), MsgBoxConfirmBlue) != 1)
		return;
	if (host)
		host->RemoveMediaItem();
	ClearTable();
	AddPlaceholderRow();
}

void MediaManagerDialog::ClearTable()
{
	currentItem = nullptr;
	currentPlaying = false;
	rowPaths.clear();
	ui->mediaTable->setRowCount(0);
}

void MediaManagerDialog::AddPlaceholderRow()
{
	QTableWidget *table = ui->mediaTable;
	table->insertRow(0);
	table->setItem(0, 0, new QTableWidgetItem());
	table->setItem(0, 1, new QTableWidgetItem());
	auto *label = new QLabel(QTStr("NoMoreContent"), table);
	label->setObjectName("emptyLabel");
	label->setMinimumWidth(702);
	label->setAlignment(Qt::AlignCenter);
	table->setCellWidget(0, 0, label);
}

bool MediaManagerDialog::IsListEmpty() const
{
	const QTableWidget *table = ui->mediaTable;
	return table->rowCount() == 0 || ItemPath(table->item(0, 0)).isEmpty();
}

MediaItemWidget *MediaManagerDialog::MediaAt(int row) const
{
	return qobject_cast<MediaItemWidget *>(ui->mediaTable->cellWidget(row, 0));
}

ActionItemWidget *MediaManagerDialog::ActionAt(int row) const
{
	return qobject_cast<ActionItemWidget *>(ui->mediaTable->cellWidget(row, 1));
}

int MediaManagerDialog::CurrentRow() const
{
	return currentItem ? currentItem->row() : -1;
}

bool MediaManagerDialog::RowFileExists(int row) const
{
	const QTableWidgetItem *item = ui->mediaTable->item(row, 0);
	return item && item->data(kExistsRole).toBool();
}

void MediaManagerDialog::ShowRowPlaying(int row, bool playing)
{
	if (currentItem && row == CurrentRow())
		currentPlaying = playing;
	if (MediaItemWidget *media = MediaAt(row))
		media->SetStatus(playing);
	ActionItemWidget *action = ActionAt(row);
	if (action && action->FileExists()) {
		action->playButton->setChecked(playing);
		action->deleteButton->setEnabled(!playing);
	}
}

void MediaManagerDialog::OnPlayItem(QTableWidgetItem *item, bool play)
{
	const QString path = ItemPath(item);
	if (item != currentItem) {
		if (currentItem)
			ShowRowPlaying(CurrentRow(), false);
		currentItem = item;
		ShowRowPlaying(CurrentRow(), true);
		play = true;
	}
	if (host)
		host->PlayMedia(path, play);
}

void MediaManagerDialog::OnDeleteItem(QTableWidgetItem *item)
{
	if (item == currentItem) {
		currentItem = nullptr;
		currentPlaying = false;
	}
	rowPaths.remove(ItemPath(item));
	ui->mediaTable->removeRow(item->row());
	if (ui->mediaTable->rowCount() == 0)
		AddPlaceholderRow();
	MakeVisibleRowWidgets();
}

void MediaManagerDialog::SetPlayingStatus(bool playing)
{
	if (currentItem)
		ShowRowPlaying(CurrentRow(), playing);
}

void MediaManagerDialog::PlayNext()
{
	if (!currentItem)
		return;
	SetPlayingStatus(false);
	const int current = CurrentRow();
	const int count = ui->mediaTable->rowCount();
	int next = -1;
	if (playMode == PlayModeOrder) {
		for (int row = current + 1; row < count && next < 0; ++row)
			next = RowFileExists(row) ? row : -1;
	} else if (playMode == PlayModeCircle) {
		// One pass round the list, the current row last.
		for (int step = 1; step <= count && next < 0; ++step)
			next =
			    RowFileExists((current + step) % count) ? (current + step) % count : -1;
	}
	if (next < 0)
		return;
	// Only the current row can be playing, and it was just shown stopped.
	QTableWidgetItem *item = ui->mediaTable->item(next, 1);
	if (item == currentItem && currentPlaying)
		return;
	OnPlayItem(item, false);
}

void MediaManagerDialog::hideEvent(QHideEvent *event)
{
	// However the dialog went (its close button, Escape, its owner), the lists are kept
	// and written now, so a later crash loses none of them.
	StoreTable();
	SaveMediaData();
	QDialog::hideEvent(event);
}

void MediaManagerDialog::StoreTable()
{
	if (!mediaData || sceneName.empty())
		return;
	OBSDataArrayAutoRelease rows = obs_data_array_create();
	const QTableWidget *table = ui->mediaTable;
	for (int row = 0; row < table->rowCount(); ++row) {
		const QString path = ItemPath(table->item(row, 0));
		if (path.isEmpty())
			continue;
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "path", path.toUtf8().constData());
		obs_data_array_push_back(rows, entry);
	}
	OBSDataAutoRelease lists = obs_data_create();
	obs_data_set_int(lists, "play_mode", playMode);
	obs_data_set_array(lists, "lists", rows);
	obs_data_set_obj(mediaData, sceneName.c_str(), lists);
}

void MediaManagerDialog::SaveMediaData()
{
	if (mediaData)
		SaveMediaPlayList(mediaData, filePath);
}
