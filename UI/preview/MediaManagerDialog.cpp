/*
 * Runs a per-scene play-list in a table whose cell widgets are made only as rows come into view.
 * User actions go to the model or the host; the model's signals then bring the row widgets up to
 * date. LoadSceneMedia selects the scene's rows and the current one, and OnPlayItem and PlayNext
 * move the current row and ask the host to play. Keeping the list takes two steps in a fixed
 * order: StoreTable puts the rows into the data in memory, then SaveMediaData writes that data to
 * disk.
 */
#include "MediaManagerDialog.h"
#include "ui_MediaManagerDialog.h"
#include "ActionItemWidget.h"
#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "FileDialogs.h"
#include "MediaItemWidget.h"
#include "MediaManagerHost.h"
#include "MediaPlayListFile.h"
#include "MediaPlayListModel.h"
#include "MediaRowDrag.h"
#include "OBSApp.h"
#include "PropertyPanelHelpers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QTableView>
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
// 0xA00000 is 10 * 1024 * 1024 = 10485760. Like the other limits it is inclusive: a file exactly
// at it is added without a question.
const long long kMaxBitrate = 0xA00000;

} // namespace

// The host is null when the parent does not implement MediaManagerHost, so each use of it is
// guarded.
MediaManagerDialog::MediaManagerDialog(QWidget *parent, const std::string &account)
    : QDialog(parent, Qt::Dialog | Qt::Tool | Qt::FramelessWindowHint), mainWindow(parent),
      host(dynamic_cast<MediaManagerHost *>(parent)), ui(new Ui::MediaManagerDialog)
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

	list.Load(MediaPlayListPath(account));
	model = new MediaPlayListModel(list, this);
	QTableView *table = ui->mediaTable;
	table->setModel(model);
	QHeaderView *header = table->horizontalHeader();
	header->setFixedHeight(48);
	header->setSectionResizeMode(QHeaderView::Fixed);
	header->setStretchLastSection(true);
	table->setColumnWidth(0, 550);
	table->setColumnWidth(1, 120);
	table->verticalHeader()->setDefaultSectionSize(48);
	table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

	// Must exist before the event filter is installed on the next line, because eventFilter uses
	// it for every event it gets. The same holds for the model.
	rowDrag = new MediaRowDrag(this);
	table->viewport()->installEventFilter(this);
	connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
		&MediaManagerDialog::MakeVisibleRowWidgets);
	// Rows that come, move or change get their widgets or show their new state; the
	// view drops the widgets of rows that go.
	connect(model, &QAbstractItemModel::rowsInserted, this,
		&MediaManagerDialog::MakeVisibleRowWidgets);
	connect(model, &QAbstractItemModel::rowsRemoved, this,
		&MediaManagerDialog::MakeVisibleRowWidgets);
	connect(model, &QAbstractItemModel::rowsMoved, this,
		&MediaManagerDialog::MakeVisibleRowWidgets);
	connect(model, &QAbstractItemModel::modelReset, this,
		&MediaManagerDialog::MakeVisibleRowWidgets);
	connect(model, &QAbstractItemModel::dataChanged, this,
		[this](const QModelIndex &first, const QModelIndex &last) {
			UpdateRowWidgets(first.row(), last.row());
		});
	// The connections above report later changes only; rows the model already has need this first
	// call.
	MakeVisibleRowWidgets();
}

// A dialog still visible has not been through hideEvent since it was shown, so its rows are stored
// here. The base destructors could no longer reach this class's hideEvent.
MediaManagerDialog::~MediaManagerDialog()
{
	if (isVisible())
		StoreTable();
	SaveMediaData();
	delete ui;
}

QTableView *MediaManagerDialog::Table() const
{
	return ui->mediaTable;
}

// Compares the host's scene with the list's. A different scene replaces the rows; the same scene
// keeps them and only refreshes the play state. Without a host the scene name is empty.
void MediaManagerDialog::LoadSceneMedia()
{
	std::string scene;
	if (host) {
		if (OBSSource source = host->GetCurrentSceneSource())
			scene = obs_source_get_name(source);
		host->GetMediaState(playingPath, playingFlag);
	}
	if (scene != list.Scene()) {
		// The new scene's rows have to be in place before RowOf searches them. It gives -1 for a
		// file that is not in the list, which means no current row.
		model->SelectScene(scene);
		// The row of the file the scene's media item holds is the current one.
		if (!playingPath.isEmpty())
			model->SetCurrent(list.RowOf(playingPath), playingFlag);
	} else {
		SetPlayingStatus(playingFlag);
	}
	// GetMediaState leaves both values untouched for a scene without a media item, so leftovers
	// would be taken for that scene's state at the next call.
	playingPath.clear();
	playingFlag = false;
}

// Compares the mode the list holds before and after, not the argument, so a value that ends up as
// the same mode writes nothing.
void MediaManagerDialog::SetPlayMode(int mode)
{
	const MediaPlayMode before = list.Mode();
	list.SetMode(mode);
	if (list.Mode() == before)
		return;
	// Chosen in the player bar or the media panel, as well as here: kept at once.
	StoreTable();
	SaveMediaData();
}

void MediaManagerDialog::AddItem(const QString &path, bool probe)
{
	if (path.isEmpty())
		return;
	if (probe && !ProbeMedia(path))
		return;
	model->Append(path);
}

// Fills in the rows between the top and bottom edge of the viewport. A row counts as done once its
// first column has a widget, so repeated calls from scrolling, resizing and model signals cost
// little.
void MediaManagerDialog::MakeVisibleRowWidgets()
{
	QTableView *table = ui->mediaTable;
	const int count = model->rowCount();
	if (count == 0)
		return;
	const int first = std::max(table->rowAt(0), 0);
	int last = table->rowAt(table->viewport()->height() - 1);
	// rowAt gives -1 below the last row. With 3 rows of 48 pixels in a viewport 300 high,
	// rowAt(299) is -1 and last becomes 2.
	if (last < 0)
		last = count - 1;
	for (int row = first; row <= last && row < count; ++row) {
		if (!table->indexWidget(model->index(row, 0)))
			MakeRowWidgets(row);
	}
}

// Watches the table's viewport. Growing or showing it can uncover rows without any scrolling, so
// they get their widgets here; the drag helper then sees the event too and decides whether it is
// consumed.
bool MediaManagerDialog::eventFilter(QObject *watched, QEvent *event)
{
	if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
		MakeVisibleRowWidgets();
	return rowDrag->eventFilter(watched, event);
}

void MediaManagerDialog::MakeRowWidgets(int row)
{
	QTableView *table = ui->mediaTable;
	// The placeholder gets a label in the first column only. With no action widget in the second,
	// UpdateRowWidgets passes it over.
	if (model->IsPlaceholder(row)) {
		auto *label = new QLabel(QTStr("NoMoreContent"), table->viewport());
		label->setObjectName("emptyLabel");
		label->setMinimumWidth(702);
		label->setAlignment(Qt::AlignCenter);
		table->setIndexWidget(model->index(row, 0), label);
		return;
	}
	const QModelIndex name = model->index(row, 0);
	const bool exists = name.data(MediaPlayListModel::ExistsRole).toBool();
	const QString path = name.data(MediaPlayListModel::PathRole).toString();
	// Made in the viewport the view puts them in: a widget moved there would be styled
	// again.
	table->setIndexWidget(name,
			      new MediaItemWidget(table->viewport(), FileNamePart(path), exists));
	auto *action = new ActionItemWidget(table->viewport(), model->index(row, 1), exists);
	table->setIndexWidget(model->index(row, 1), action);
	connect(action, &ActionItemWidget::signalPlay, this, &MediaManagerDialog::OnPlayItem);
	connect(action, &ActionItemWidget::signalDelete, this, &MediaManagerDialog::OnDeleteItem);
	// The play state may have changed while the row had no widgets, so it is applied now. This has
	// to follow both setIndexWidget calls, because ShowRowPlaying looks the widgets up in the
	// table.
	if (list.Current() == row)
		ShowRowPlaying(row, list.IsPlaying());
}

// Rows without widgets are skipped: they take their state from the list when MakeRowWidgets builds
// them.
void MediaManagerDialog::UpdateRowWidgets(int first, int last)
{
	for (int row = std::max(first, 0); row <= last && row < model->rowCount(); ++row) {
		ActionItemWidget *action = ActionAt(row);
		if (!action)
			continue;
		// A file found missing since the row was made: the row is made again as a
		// missing one.
		if (action->FileExists() &&
		    !model->index(row, 0).data(MediaPlayListModel::ExistsRole).toBool()) {
			MakeRowWidgets(row);
			continue;
		}
		ShowRowPlaying(row,
			       model->index(row, 0).data(MediaPlayListModel::PlayingRole).toBool());
	}
}

// Lets the media source kind examine the file: the path goes into temporary settings, the
// "media_info" property's callback runs on them, and the results are read back as name and number
// pairs. When there is no such property or no result, the file passes without a question. A value
// that is not reported stays 0 and passes too. For example, 1920 x 1080 at 30 fps is within the
// picture and rate limits, while an upright 1080 x 1920 is not, as its height exceeds 1200.
bool MediaManagerDialog::ProbeMedia(const QString &path)
{
	obs_properties_t *props = obs_get_source_properties(EngineSourceIds::Media);
	obs_property_t *info = props ? obs_properties_get(props, "media_info") : nullptr;
	bool suitable = true;
	if (info) {
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "media_path", path.toUtf8().constData());
		if (obs_property_modified(info, settings) && obs_property_list_item_count(info)) {
			int32_t width = 0, height = 0, fps = 0;
			int64_t bitrate = 0;
			for (size_t i = 0; i < obs_property_list_item_count(info); ++i) {
				const std::string name = obs_property_list_item_name(info, i);
				const long long value = obs_property_list_item_int(info, i);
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
	// The info property belongs to props, so it must not be used from here on.
	obs_properties_destroy(props);
	if (suitable)
		return true;
	BasicMsgBox box(this, QTStr("MsgBox.MediaUnsuitableNotice").arg(FileNamePart(path)),
			QTStr("ContinueAdd"), QTStr("Basic.MsgBox.Cancel"),
			QTStr("Basic.MsgBox.Title"), MsgBoxCancelFirstBlue);
	box.setMinimumWidth(560);
	// Any result other than 1, such as closing the box, leaves the file out.
	return box.exec() == 1;
}

void MediaManagerDialog::on_addButton_clicked()
{
	// Each file is judged by itself: declining one goes on with the next.
	for (const QString &path : OpenMediaFilesDialog(this))
		AddItem(path, true);
}

// Accepts every drag; what is not a local file is sorted out in dropEvent.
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

// Nothing is touched until the user confirms. The host's media item then goes before the rows.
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
}

void MediaManagerDialog::ClearTable()
{
	model->Clear();
}

// Asks the list, not the model, whose rows can include the placeholder.
bool MediaManagerDialog::IsListEmpty() const
{
	return list.Count() == 0;
}

// Null for a row not yet given widgets, and for the placeholder, whose label is of another type.
MediaItemWidget *MediaManagerDialog::MediaAt(int row) const
{
	return qobject_cast<MediaItemWidget *>(ui->mediaTable->indexWidget(model->index(row, 0)));
}

ActionItemWidget *MediaManagerDialog::ActionAt(int row) const
{
	return qobject_cast<ActionItemWidget *>(ui->mediaTable->indexWidget(model->index(row, 1)));
}

// Harmless for a row out of view, as both lookups then give null. The delete button is off while
// the row plays, so the playing file cannot be removed with it.
void MediaManagerDialog::ShowRowPlaying(int row, bool playing)
{
	if (MediaItemWidget *media = MediaAt(row))
		media->SetStatus(playing);
	ActionItemWidget *action = ActionAt(row);
	if (action && action->FileExists()) {
		action->playButton->setChecked(playing);
		action->deleteButton->setEnabled(!playing);
	}
}

// For the current row, play is handed to the host as it is. Another row is checked on disk, made
// current and started whatever play says; PlayNext relies on this when it passes false for a new
// row.
void MediaManagerDialog::OnPlayItem(const QModelIndex &item, bool play)
{
	const int row = item.row();
	// Keeps out the placeholder row and an index that is no longer valid, whose row is -1.
	if (row < 0 || row >= list.Count())
		return;
	const QString path = list.At(row).path;
	if (row != list.Current()) {
		// The file may have gone since the row was made.
		if (!list.CheckPlayable(row)) {
			model->MarkMissing(row);
			TellMissing({row});
			return;
		}
		model->SetCurrent(row, true);
		play = true;
	}
	if (host)
		host->PlayMedia(path, play);
}

void MediaManagerDialog::OnDeleteItem(const QModelIndex &item)
{
	model->Remove(item.row());
}

void MediaManagerDialog::SetPlayingStatus(bool playing)
{
	if (list.Current() >= 0)
		model->SetPlaying(playing);
}

// In order mode with four rows, current 1 and the file of row 2 just found gone, Next returns 3
// and reports 2: row 2 is marked, the user is told its name, and row 3 starts. Next gives -1 for
// the single and repeat modes, so nothing is started from here then.
void MediaManagerDialog::PlayNext()
{
	if (list.Current() < 0)
		return;
	model->SetPlaying(false);
	std::vector<int> missing;
	const int next = list.Next(&missing);
	for (int row : missing)
		model->MarkMissing(row);
	TellMissing(missing);
	// Only the current row can be playing, and it was just shown stopped.
	if (next < 0 || (next == list.Current() && list.IsPlaying()))
		return;
	OnPlayItem(model->index(next, 1), false);
}

// A child of a hidden dialog would not be seen, so the tip then goes to the main window's
// "mainWidget", or to the window itself if it has none. Without a main window the dialog remains
// the parent.
QWidget *MediaManagerDialog::TipParent() const
{
	if (isVisible() || !mainWindow)
		return const_cast<MediaManagerDialog *>(this);
	QWidget *mainWidget = mainWindow->findChild<QWidget *>(QStringLiteral("mainWidget"));
	return mainWidget ? mainWidget : mainWindow;
}

// Reads the paths by row number, so it must run before rows are removed or moved. Marking a row
// missing keeps it in place.
void MediaManagerDialog::TellMissing(const std::vector<int> &rows)
{
	if (rows.empty())
		return;
	QStringList names;
	for (int row : rows)
		names << FileNamePart(list.At(row).path);
	BasicTips::ShowDefaultTips(TipParent(), QTStr("MediaFileMissing").arg(names.join(", ")));
}

void MediaManagerDialog::hideEvent(QHideEvent *event)
{
	// However the dialog went (its close button, Escape, its owner), the lists are kept
	// and written now, so a later crash loses none of them.
	StoreTable();
	SaveMediaData();
	QDialog::hideEvent(event);
}

// Changes the data in memory only; SaveMediaData has to follow for it to reach the disk.
void MediaManagerDialog::StoreTable()
{
	list.StoreScene();
}

void MediaManagerDialog::SaveMediaData()
{
	// A failure keeps the file saved before; the checked writer tells the host.
	list.Save();
}
