/*
 * Shows the settings of a document source and turns clicks into changes of those settings.
 * UpdateDocumentList fills the tabs, page list and visibility from the settings, with signals
 * blocked where a fill would look like a user's choice. The user's choices go out through
 * UpdateSourceInt, and the source's "update_properties" signal leads back, through a call posted
 * to the panel, to another fill. Drawing on or off is not a setting but the lock of the scene
 * item. White board and document keep separate page counts and page indexes, chosen by the current
 * tab.
 */
#include "DrawProperties.h"
#include "DocumentPageFiles.h"
#include "OBSApp.h"
#include "PanelWindowCalls.h"
#include "PropertyPanelHelpers.h"
#include "RoomClient.h"
#include "SourcePanelHost.h"
#include "ThreadCalls.h"
#include "ToolButton.h"
#include "WidgetHelpers.h"
#include "PageListModel.h"
#include "PageListView.h"
#include "PreviewItemDelegate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <safefile/DocumentFolder.h>

#include <algorithm>

namespace
{

// A "file_id" with this value means that no document is chosen, just as an empty one does.
const char *const kNoDocument = "empty";

// A page count from the settings, within what a document can have.
int PageCount(obs_data_t *settings, const char *key)
{
	// Clamped as a 64-bit value before the cast, so a huge number becomes maxDocumentPages instead
	// of wrapping in int, and -3 becomes 0.
	return int(std::clamp<long long>(obs_data_get_int(settings, key), 0, maxDocumentPages));
}

QPushButton *PageButton(QFrame *frame, const char *name, const char *tip)
{
	auto *button = new QPushButton(frame);
	button->setObjectName(name);
	button->setMinimumSize(32, 32);
	button->setToolTip(QTStr(tip));
	button->setCursor(Qt::PointingHandCursor);
	return button;
}

} // namespace

DrawProperties::DrawProperties(QWidget *parent, OBSSceneItem item_)
    : QWidget(parent), source(obs_sceneitem_get_source(item_)), item(item_)
{
	setObjectName("DrawProperties");
	// The handler belongs to the source; the reference held in source keeps this pointer valid for
	// the panel's lifetime.
	procedures = obs_source_get_proc_handler(source);
	updateSignal.Connect(obs_source_get_signal_handler(source), "update_properties",
			     UpdateCallback, this);

	BuildWidgets();
	tools->Connect(this, &DrawProperties::OnToolClicked, &DrawProperties::OnColourClicked);
	connect(selectDocument, &QAbstractButton::clicked, this,
		[]() {
			CallPanelHostLater(PanelMainWindow(),
					   [](SourcePanelHost &host) { host.OnOpenDocument(); });
		});
	// Needs the object names given in BuildWidgets, so it runs after it. The setChecked on the
	// draw box below emits no clicked, so it does not write the lock back.
	QMetaObject::connectSlotsByName(this);
	openDrawBtn->setChecked(obs_sceneitem_locked(item));

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	tools->ToolButtonFor(obs_data_get_int(settings, "shape"))->setChecked(true);
	tools->ColourButtonFor(obs_data_get_int(settings, "color"))->setChecked(true);

	if (RoomClient::LiveScene() == LiveSceneTopClass) {
		// Drawing is always on here and the box to turn it off is hidden. The lock is set before
		// the list is filled, which reads it to decide whether the tools show, and before the lock
		// signal is connected.
		obs_sceneitem_set_locked(item, true);
		openDrawBtn->hide();
	}
	UpdateDocumentList(int(obs_data_get_int(settings, "doc_type")));

	if (!DrawOnScene()) {
		// The scene is held while its signal is connected.
		lockedScene = obs_scene_get_source(obs_sceneitem_get_scene(item));
		lockedSignal.Connect(obs_source_get_signal_handler(lockedScene), "item_locked",
				     ItemLockedCallback, this);
	}
}

DrawProperties::~DrawProperties()
{
	// Disconnected while the panel is still whole, since both handlers receive it as a raw pointer
	// and may run on another thread.
	updateSignal.Disconnect();
	lockedSignal.Disconnect();
}

bool DrawProperties::DrawOnScene()
{
	// Reads the default stored for this key, so a value the user has set under the same key does
	// not count.
	return config_get_default_bool(App()->GetGlobalConfig(), "General", "DrawScene");
}

void DrawProperties::BuildWidgets()
{
	controlFrame = new QFrame(this);
	controlFrame->setObjectName("controlFrame");
	controlFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
	auto *controls = new QHBoxLayout(controlFrame);
	controls->setSpacing(0);
	controls->setContentsMargins(0, 0, 0, 0);

	tabDocBar = new QTabBar(controlFrame);
	tabDocBar->setObjectName("tabDocBar");
	tabDocBar->setMinimumHeight(32);
	tabDocBar->setDocumentMode(true);
	tabDocBar->setDrawBase(false);
	// Short of room, a long document name is cut in its middle (the whole name is its
	// tip), never scrolled out of sight.
	tabDocBar->setElideMode(Qt::ElideMiddle);
	tabDocBar->setUsesScrollButtons(false);
	{
		const QSignalBlocker blocker(tabDocBar);
		// The tab order carries meaning: index 0 is the white board and 1 the document, the same
		// numbers that are stored as "doc_type".
		tabDocBar->addTab(QTStr("WHBoard"));
		tabDocBar->addTab(QTStr("Document"));
	}
	controls->addWidget(tabDocBar);
	controls->addStretch();

	tools = std::make_unique<DrawToolButtons>(controlFrame, controls, true);
	// Plain pointers to widgets that the tools object made, kept because the panel shows, hides
	// and checks them itself.
	openDrawBtn = tools->openDrawBtn;
	drawFrame = tools->drawFrame;

	// Paging goes beside the page thumbnails, so the tabs, the draw box and the tools
	// have the first row to themselves.
	pageFrame = new QFrame(this);
	pageFrame->setObjectName("pageFrame");
	auto *pageRow = new QHBoxLayout(pageFrame);
	pageRow->setSpacing(0);
	pageRow->setContentsMargins(6, 0, 6, 0);
	// Down is the previous page and up the next, so the row reads previous, page number, next from
	// left to right.
	pageDownBtn = PageButton(pageFrame, "pageDownBtn", "Basic.DrawProperties.PageDown");
	pageRow->addWidget(pageDownBtn);
	pageInfoLabel = new QLabel(pageFrame);
	pageInfoLabel->setObjectName("pageInfoLabel");
	pageInfoLabel->setAlignment(Qt::AlignCenter);
	pageInfoLabel->setMinimumWidth(50);
	pageRow->addWidget(pageInfoLabel);
	pageUpBtn = PageButton(pageFrame, "pageUpBtn", "Basic.DrawProperties.PageUp");
	pageRow->addWidget(pageUpBtn);

	auto *documentRow = new QHBoxLayout();
	documentRow->setSpacing(3);
	documentRow->setContentsMargins(4, 0, 0, 4);
	selectDocument = new ToolButton(this);
	selectDocument->setObjectName("selectDocument");
	selectDocument->setMinimumSize(92, 72);
	selectDocument->setIconSize(QSize(32, 32));
	selectDocument->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	selectDocument->setCursor(Qt::PointingHandCursor);
	selectDocument->SetIcons(":/res/images/source/icon_select_document_normal.svg",
				 ":/res/images/source/icon_select_document_active.svg");
	documentRow->addWidget(selectDocument, 0, Qt::AlignLeft);

	previewDocList = new PageListView(this);
	previewDocList->setObjectName("previewDocList");
	pages = previewDocList->Pages();
	previewDocList->setFixedHeight(88);
	previewDocList->setFlow(QListView::LeftToRight);
	previewDocList->setResizeMode(QListView::Adjust);
	previewDocList->setViewMode(QListView::ListMode);
	previewDocList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	previewDocList->setSpacing(3);
	previewDocList->setItemDelegate(new PreviewItemDelegate(previewDocList));
	documentRow->addWidget(previewDocList);
	documentRow->addWidget(pageFrame, 0, Qt::AlignVCenter);

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(controlFrame, 0, Qt::AlignTop);
	layout->addLayout(documentRow);
	layout->addSpacing(6);
}

// A docType of 1 means the document, any other value the white board. The count is set before
// ShowCurrentPage, which clamps the index against it.
void DrawProperties::UpdateDocumentList(int docType)
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	const bool locked = obs_sceneitem_locked(item);
	const bool document = docType == 1;
	{
		// Unblocked, a tab change made here would run on_tabDocBar_currentChanged, which writes
		// "doc_type" and disables the tabs as if the user had switched.
		const QSignalBlocker blocker(tabDocBar);
		tabDocBar->setCurrentIndex(document ? 1 : 0);
	}
	selectDocument->setVisible(document);
	const QString fileId = QString::fromUtf8(obs_data_get_string(settings, "file_id"));
	// The white board always counts as chosen. On the document tab, a "file_id" of "empty" gives
	// false, which hides the page list, paging and tools and leaves the button that adds a
	// document.
	const bool chosen = !document || (!fileId.isEmpty() && fileId != kNoDocument);

	if (!document) {
		count = PageCount(settings, "wb_count");
		pages->SetPages(count, QString(), QString());
		ShowCurrentPage(obs_data_get_int(settings, "wb_index"));
	} else {
		count = PageCount(settings, "doc_count");
		documentName =
		    FileNamePart(QString::fromUtf8(obs_data_get_string(settings, "local_file")));
		// Named as the page download names the files, so an id from the service never
		// leads out of the pictures folder.
		const QString folder =
		    chosen ? QString::fromStdString(DocumentImageFolder(fileId.toStdString()))
			   : QString();
		pages->SetPages(count, folder, fileId);
		ShowCurrentPage(obs_data_get_int(settings, "doc_index"));
	}

	// Without a document the box is off even when the item is locked. The lock itself is left
	// alone, so drawing shows as on again once a document is chosen.
	openDrawBtn->setChecked(chosen && locked);
	drawFrame->setVisible(chosen && locked);
	pageFrame->setVisible(chosen);
	previewDocList->setVisible(chosen);
	// Touched only on the document tab, so the document's name stays on its tab while the white
	// board is shown.
	if (document) {
		tabDocBar->setTabText(1,
				      chosen ? PlainButtonText(documentName) : QTStr("Document"));
		tabDocBar->setTabToolTip(1, chosen ? PlainToolTip(documentName) : QString());
		selectDocument->setText(chosen ? QTStr("Basic.DrawProperties.SelectDocument")
					       : QTStr("Basic.DrawProperties.AddDocument"));
	}

	// Comes after the visibility set above, which it overrides. The shape is reset only when it is
	// not 0 yet, so later refreshes write nothing.
	if (RoomClient::LiveScene() == LiveSceneAlone && DrawOnScene()) {
		openDrawBtn->hide();
		drawFrame->hide();
		if (obs_data_get_int(settings, "shape") != 0)
			UpdateSourceInt(source, "shape", 0);
	}
}

void DrawProperties::ShowCurrentPage(long long index)
{
	// The source shows the last page for an index past the end, and so does the list.
	const int row = count > 0 ? int(std::clamp<long long>(index, 0, count - 1)) : -1;
	{
		// Blocked so that showing a page does not store it as the user's choice. The row slot does
		// not run then, which is why the page number is updated separately below.
		const QSignalBlocker blocker(previewDocList);
		previewDocList->setCurrentRow(row);
	}
	ShowPageNumber(row);
}

void DrawProperties::UpdateCallback(void *data, calldata_t *)
{
	auto *panel = static_cast<DrawProperties *>(data);
	// Runs on the emitting thread, so it only posts the refresh and leaves the widgets to the GUI
	// thread.
	CallLater(panel, [panel] { panel->OnSwitchDocFile(); });
}

void DrawProperties::ItemLockedCallback(void *data, calldata_t *params)
{
	auto *panel = static_cast<DrawProperties *>(data);
	// The scene sends this signal for any of its items, so those of other items are dropped.
	if (calldata_ptr(params, "item") != panel->item.Get())
		return;
	// Read here and captured by value, because the signal's parameters are valid only during this
	// call.
	const bool locked = calldata_bool(params, "locked");
	CallLater(panel, [panel, locked] { panel->OnLocked(locked); });
}

void DrawProperties::OnSwitchDocFile()
{
	// Goes by the tab on screen, not by the stored "doc_type", so the refresh never switches the
	// tab under the user.
	UpdateDocumentList(tabDocBar->currentIndex());
	tabDocBar->setEnabled(true);
	CallPanelHostLater(PanelMainWindow(),
			   [](SourcePanelHost &host) { host.OnUpdateDocumentTip(); });
}

void DrawProperties::on_tabDocBar_currentChanged(int index)
{
	UpdateSourceInt(source, "doc_type", index != 0 ? 1 : 0);
	// Stays disabled until the source answers with "update_properties" and OnSwitchDocFile enables
	// it, so a second switch cannot start while the first is under way.
	tabDocBar->setEnabled(false);
}

void DrawProperties::on_previewDocList_currentRowChanged(int row)
{
	// A list without a current row reports -1, which must not be stored as a page.
	if (row < 0)
		return;
	UpdateSourceInt(source, tabDocBar->currentIndex() == 0 ? "wb_index" : "doc_index", row);
	ShowPageNumber(row);
}

// Paging stops at both ends: the next page of the last one is no page, not the first.
void DrawProperties::on_pageUpBtn_clicked()
{
	const int row = previewDocList->currentRow();
	// Only moves the row; on_previewDocList_currentRowChanged then stores the page and updates the
	// number. An empty list has row -1 and count 0, so nothing moves.
	if (row + 1 < count)
		previewDocList->setCurrentRow(row + 1);
}

void DrawProperties::on_pageDownBtn_clicked()
{
	const int row = previewDocList->currentRow();
	if (row > 0)
		previewDocList->setCurrentRow(row - 1);
}

void DrawProperties::ShowPageNumber(int row)
{
	// Rows count from 0 and the label from 1: row 2 of 5 gives "3/5" with both buttons enabled.
	// Row -1 with no pages gives "0/0" with both disabled.
	pageInfoLabel->setText(QString("%1/%2").arg(row + 1).arg(count));
	pageDownBtn->setEnabled(row > 0);
	pageUpBtn->setEnabled(row + 1 < count);
}

void DrawProperties::on_openDrawBtn_clicked(bool checked)
{
	// When the panel follows "item_locked", this change comes back to OnLocked, which finds the
	// box already in that state and stops.
	obs_sceneitem_set_locked(item, checked);
	drawFrame->setVisible(checked);
}

void DrawProperties::OnLocked(bool locked)
{
	// Acts only on a lock changed elsewhere. setChecked emits no clicked, so the new state is not
	// written to the item again.
	if (openDrawBtn->isChecked() == locked)
		return;
	openDrawBtn->setChecked(locked);
	drawFrame->setVisible(locked);
}

void DrawProperties::OnToolClicked(QAbstractButton *button)
{
	// Clicking a checkable button that is already on can turn it off; this keeps the tool in use
	// marked, and the colour below likewise.
	button->setChecked(true);
	UpdateSourceInt(source, "shape", DrawToolButtons::ShapeOf(button));
}

void DrawProperties::OnColourClicked(QAbstractButton *button)
{
	button->setChecked(true);
	UpdateSourceInt(source, "color", DrawToolButtons::ColourOf(button));
}

void DrawProperties::on_clearButton_clicked()
{
	// Clearing is an order to the source, not a setting, so it goes through the source's procedure
	// handler. The first calldata_set_int allocates the buffer, which calldata_free has to release
	// after the call.
	calldata_t params = {};
	calldata_set_int(&params, "type", 3);
	calldata_set_int(&params, "param", 0);
	proc_handler_call(procedures, "set_operate", &params);
	calldata_free(&params);
}
