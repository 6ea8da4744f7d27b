#include "SourceItemWidget.h"
#include "OBSApp.h"
#include "PanelIcons.h"
#include "PanelWindowCalls.h"
#include "SourceListWidget.h"
#include "SourcePanelHost.h"
#include "SourceRows.h"
#include "ThreadCalls.h"
#include "WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "enginekit/ItemGeometry.h"

#include <enginekit/EngineSourceIds.h>

namespace
{

const int titleWidth = 140;
// The top line: controls of fixed height over a one-pixel gap.
const int topLineHeight = 32;
const int topLineBottom = 1;
const int rowMinimumWidth = 240;

QPushButton *MakeButton(QWidget *parent, const char *name, QSize size, bool fixed)
{
	auto *button = new QPushButton(parent);
	button->setIconSize(QSize(16, 16));
	button->setObjectName(name);
	button->setCursor(Qt::PointingHandCursor);
	button->setFocusPolicy(Qt::NoFocus);
	if (fixed)
		button->setFixedSize(size);
	else
		button->setMinimumSize(size);
	return button;
}

} // namespace

// Made on the list's viewport, where the list puts it: moving a styled widget there later
// would resolve the style sheet for it and its children a second time.
SourceItemWidget::SourceItemWidget(OBSSceneItem sceneItem, QListWidget *owner)
    : QWidget(owner ? owner->viewport() : nullptr), item(sceneItem), list(owner)
{
	source = obs_sceneitem_get_source(item);
	sceneSource = obs_scene_get_source(obs_sceneitem_get_scene(item));
	signalItem = item;
	signalScene = sceneSource;
	BuildItemRow();
	ConnectSceneSignals();
}

SourceItemWidget::SourceItemWidget(OBSSource scene, QListWidget *owner)
    : QWidget(owner ? owner->viewport() : nullptr), source(scene), list(owner)
{
	BuildSceneRow();
}

SourceItemWidget::~SourceItemWidget()
{
	DropSceneSignals();
}

void SourceItemWidget::ReleaseHandles()
{
	DropSceneSignals();
	item = nullptr;
	source = nullptr;
	sceneSource = nullptr;
}

void SourceItemWidget::BuildItemRow()
{
	const bool visible = obs_sceneitem_visible(item);
	const bool locked = obs_sceneitem_locked(item);

	visibleButton = MakeButton(this, "visibleButton", QSize(32, 32), true);
	visibleButton->setIcon(GetPanelIcon(PanelIcon::Visibility));
	visibleButton->setCheckable(true);
	visibleButton->setChecked(visible);
	SetVisibleToolTip(visible);
	lockButton = MakeButton(this, "lockButton", QSize(32, 32), true);
	lockButton->setIcon(GetPanelIcon(PanelIcon::Lock));
	SetLockToolTip(locked);
	lockButton->setCheckable(true);
	lockButton->setChecked(locked);

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	title = SourceItemTitle(obs_source_get_id(source), obs_source_get_name(source),
				obs_data_get_string(settings, "local_file"));
	nameEdit = new QLineEdit(this);
	nameEdit->setObjectName("nameEdit");
	ShowTitle(title);

	menuButton = MakeButton(this, "menuButton", QSize(20, 20), true);
	menuButton->setIcon(GetPanelIcon(PanelIcon::Menu));
	menuButton->setToolTip(QTStr("Basic.SourceItemWidget.Menu"));

	auto *top = new QHBoxLayout();
	top->setContentsMargins(12, 0, 10, topLineBottom);
	top->addWidget(visibleButton, 0, Qt::AlignVCenter);
	top->addWidget(lockButton, 0, Qt::AlignVCenter);
	top->addWidget(nameEdit);
	top->addWidget(menuButton);
	auto *outer = new QVBoxLayout(this);
	outer->setSpacing(0);
	outer->setContentsMargins(0, 0, 0, 0);
	outer->addLayout(top);

	connect(visibleButton, &QPushButton::clicked, this, &SourceItemWidget::OnVisibleItem);
	connect(lockButton, &QPushButton::clicked, this, [this](bool checked) {
		if (item)
			obs_sceneitem_set_locked(item, checked);
		SetLockToolTip(checked);
	});
	connect(menuButton, &QPushButton::clicked, this, [this] {
		ToggleActions();
		MakeCurrent();
	});
}

void SourceItemWidget::BuildItemActions()
{
	auto *actions = new QWidget(actionStack);
	actions->setObjectName("actionPage");
	auto *actionsLayout = new QHBoxLayout(actions);
	actionsLayout->setContentsMargins(0, 0, 0, 0);
	const QSize strip(48, 32);
	QPushButton *moveTop =
	    AddStripButton(actions, "moveTopButton", "Basic.SourceItemWidget.MoveTop", strip);
	QPushButton *center =
	    AddStripButton(actions, "centerButton", "Basic.SourceItemWidget.Center", strip);
	QPushButton *stretch =
	    AddStripButton(actions, "stretchButton", "Basic.SourceItemWidget.Stretch", strip);
	QPushButton *reset =
	    AddStripButton(actions, "resetButton", "Basic.SourceItemWidget.Reset", strip);
	deleteButton =
	    AddStripButton(actions, "deleteButton", "Basic.SourceItemWidget.Delete", strip);
	QWidget *confirm = BuildConfirmPage();
	actionStack->addWidget(actions);
	actionStack->addWidget(confirm);

	connect(moveTop, &QPushButton::clicked, this, &SourceItemWidget::OnMoveToTop);
	connect(center, &QPushButton::clicked, this, &SourceItemWidget::OnCenterToScreen);
	connect(stretch, &QPushButton::clicked, this, &SourceItemWidget::OnStretchToScreen);
	connect(reset, &QPushButton::clicked, this, &SourceItemWidget::OnResetSize);
	connect(deleteButton, &QPushButton::clicked, this,
		[this] { actionStack->setCurrentIndex(1); });
	connect(confirm->findChild<QPushButton *>("cancelButton"), &QPushButton::clicked, this,
		[this] { actionStack->setCurrentIndex(0); });
}

void SourceItemWidget::BuildSceneRow()
{
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	title = QString::fromUtf8(obs_data_get_string(settings, "title"));
	if (title.isEmpty())
		title = QString::fromUtf8(obs_source_get_name(source));
	nameEdit = new QLineEdit(this);
	nameEdit->setObjectName("nameEdit");
	nameEdit->setContextMenuPolicy(Qt::NoContextMenu);
	ShowTitle(title);

	delSceneBtn = MakeButton(this, "delSceneBtn", QSize(32, 32), true);
	delSceneBtn->setIcon(GetPanelIcon(PanelIcon::DeleteScene));

	auto *top = new QHBoxLayout();
	top->setContentsMargins(10, 0, 5, topLineBottom);
	top->addWidget(nameEdit);
	top->addStretch();
	top->addWidget(delSceneBtn);
	auto *outer = new QVBoxLayout(this);
	outer->setSpacing(0);
	outer->setContentsMargins(0, 0, 0, 0);
	outer->addLayout(top);

	connect(delSceneBtn, &QPushButton::clicked, this, [this] {
		Actions()->show();
		UpdateRowSize();
		MakeCurrent();
	});
	connect(nameEdit, &QLineEdit::editingFinished, this, &SourceItemWidget::OnEditFinished);
}

void SourceItemWidget::BuildSceneActions()
{
	QWidget *confirm = BuildConfirmPage();
	actionStack->addWidget(confirm);
	connect(confirm->findChild<QPushButton *>("cancelButton"), &QPushButton::clicked, this,
		[this] {
			actionStack->hide();
			UpdateRowSize();
		});
}

QWidget *SourceItemWidget::BuildConfirmPage()
{
	auto *confirm = new QWidget(actionStack);
	confirm->setObjectName("confirmPage");
	auto *confirmLayout = new QHBoxLayout(confirm);
	confirmLayout->setContentsMargins(0, 0, 0, 0);
	confirmLayout->setSpacing(0);
	AddStripButton(confirm, "cancelButton", "Basic.SourceItemWidget.ConfirmCancel",
		       QSize(110, 32));
	QPushButton *confirmButton = AddStripButton(
	    confirm, "confirmButton", "Basic.SourceItemWidget.ConfirmDelete", QSize(110, 32));
	connect(confirmButton, &QPushButton::clicked, this, &SourceItemWidget::OnRemoveItem);
	return confirm;
}

QStackedWidget *SourceItemWidget::Actions()
{
	if (actionStack)
		return actionStack;
	// Built when first opened: most rows never open theirs, and a list of many rows
	// loads faster without them.
	actionStack = new QStackedWidget(this);
	actionStack->setObjectName("actionStack");
	actionStack->hide();
	if (IsSceneRow())
		BuildSceneActions();
	else
		BuildItemActions();
	static_cast<QVBoxLayout *>(layout())->addWidget(actionStack);
	return actionStack;
}

int SourceItemWidget::CollapsedHeight()
{
	return topLineHeight + topLineBottom;
}

QSize SourceItemWidget::sizeHint() const
{
	// The top line is as high as its fixed controls, known without polishing the row; the
	// strip adds its own height while it is shown.
	int height = CollapsedHeight();
	if (actionStack && actionStack->isVisibleTo(this))
		height += actionStack->sizeHint().height();
	return QSize(rowMinimumWidth, height);
}

QPushButton *SourceItemWidget::AddStripButton(QWidget *page, const char *name, const char *textKey,
					      QSize minimum)
{
	QPushButton *button = MakeButton(page, name, minimum, false);
	button->setText(QTStr(textKey));
	page->layout()->addWidget(button);
	return button;
}

void SourceItemWidget::ShowTitle(const QString &text)
{
	nameEdit->setEnabled(false);
	nameEdit->setFixedHeight(topLineHeight);
	nameEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
	nameEdit->setToolTip(text);
	ElideTitle();
}

void SourceItemWidget::ElideTitle()
{
	// While the title is edited it is shown whole. A row not shown yet gets it when it is
	// shown, elided and laid out once in the font the theme gives the edit then.
	if (nameEdit->isEnabled() || !isVisible())
		return;
	const QString elided =
	    nameEdit->fontMetrics().elidedText(title, Qt::ElideRight, titleWidth);
	if (nameEdit->text() != elided) {
		nameEdit->setText(elided);
		nameEdit->setCursorPosition(0);
	}
}

bool SourceItemWidget::event(QEvent *event)
{
	// The theme gives the title its font when the row is first shown: elided with it
	// then, rather than polishing every row as it is made.
	if (event->type() == QEvent::Show && nameEdit)
		ElideTitle();
	return QWidget::event(event);
}

void SourceItemWidget::ShowSelected(bool selected)
{
	if (selected == selectedStyle)
		return;
	selectedStyle = selected;
	// The theme colours the title of a selected row: a row not shown yet takes the colour
	// as it is polished, a shown one is polished again.
	nameEdit->setProperty("selected", selected);
	if (nameEdit->testAttribute(Qt::WA_WState_Polished)) {
		RepolishWidget(nameEdit);
		nameEdit->update();
	}
}

void SourceItemWidget::HideActions()
{
	if (!actionStack)
		return;
	const bool shown = actionStack->isVisibleTo(this);
	actionStack->setCurrentIndex(0);
	actionStack->hide();
	if (shown)
		UpdateRowSize();
}

void SourceItemWidget::ToggleActions()
{
	QStackedWidget *strip = Actions();
	strip->setVisible(!strip->isVisibleTo(this));
	UpdateRowSize();
}

void SourceItemWidget::MakeCurrent()
{
	for (int i = 0; i < list->count(); ++i) {
		if (list->itemWidget(list->item(i)) == this) {
			list->setCurrentRow(i);
			return;
		}
	}
}

void SourceItemWidget::UpdateRowSize()
{
	for (int i = 0; i < list->count(); ++i) {
		QListWidgetItem *listItem = list->item(i);
		if (list->itemWidget(listItem) == this) {
			listItem->setSizeHint(
			    QSize(list->viewport()->width(), sizeHint().height()));
			return;
		}
	}
}

void SourceItemWidget::SetVisibleToolTip(bool visible)
{
	visibleButton->setToolTip(
	    QTStr(visible ? "Basic.SourceItemWidget.Hide" : "Basic.SourceItemWidget.Show"));
}

void SourceItemWidget::SetLockToolTip(bool locked)
{
	lockButton->setToolTip(
	    QTStr(locked ? "Basic.SourceItemWidget.Unlock" : "Basic.SourceItemWidget.Lock"));
}

void SourceItemWidget::ConnectSceneSignals()
{
	signal_handler_t *handler = obs_source_get_signal_handler(sceneSource);
	signal_handler_connect(handler, "remove", OnSceneRemove, this);
	signal_handler_connect(handler, "item_remove", OnItemRemove, this);
	signal_handler_connect(handler, "item_visible", OnItemVisible, this);
	signal_handler_connect(handler, "item_locked", OnItemLocked, this);
}

void SourceItemWidget::DisconnectSceneSignals()
{
	if (!signalScene || signalsDisconnected.exchange(true))
		return;
	signal_handler_t *handler = obs_source_get_signal_handler(signalScene);
	signal_handler_disconnect(handler, "remove", OnSceneRemove, this);
	signal_handler_disconnect(handler, "item_remove", OnItemRemove, this);
	signal_handler_disconnect(handler, "item_visible", OnItemVisible, this);
	signal_handler_disconnect(handler, "item_locked", OnItemLocked, this);
}

void SourceItemWidget::DropSceneSignals()
{
	// A released row dropped them then; the scene may be gone since.
	if (!sceneSource)
		return;
	// Even when another thread is just disconnecting them: disconnecting waits for a
	// handler that runs on another thread, so none runs once this returns.
	signalsDisconnected = false;
	DisconnectSceneSignals();
}

void SourceItemWidget::OnItemVisible(void *data, calldata_t *params)
{
	auto *row = static_cast<SourceItemWidget *>(data);
	if (calldata_ptr(params, "item") != row->signalItem)
		return;
	const bool visible = calldata_bool(params, "visible");
	CallOnThreadOf(row, [row, visible] { row->SourceEnabled(visible); });
}

void SourceItemWidget::OnItemLocked(void *data, calldata_t *params)
{
	auto *row = static_cast<SourceItemWidget *>(data);
	if (calldata_ptr(params, "item") != row->signalItem)
		return;
	const bool locked = calldata_bool(params, "locked");
	CallOnThreadOf(row, [row, locked] { row->SourceLocked(locked); });
}

void SourceItemWidget::OnItemRemove(void *data, calldata_t *params)
{
	auto *row = static_cast<SourceItemWidget *>(data);
	if (calldata_ptr(params, "item") == row->signalItem)
		row->DisconnectSceneSignals();
}

void SourceItemWidget::OnSceneRemove(void *data, calldata_t *)
{
	static_cast<SourceItemWidget *>(data)->DisconnectSceneSignals();
}

void SourceItemWidget::OnRemoveItem()
{
	// The removal is reported at once and the panel lets go of this row: copies only,
	// and nothing of the row is touched after the call.
	if (IsSceneRow()) {
		OBSSource scene = source;
		if (scene)
			obs_source_remove(scene);
		return;
	}
	OBSSceneItem removed = item;
	if (!removed)
		return;
	SourcePanelHost *host = GetSourcePanelHost();
	if (IsSourceId(source, EngineSourceIds::Media) && host)
		host->OnMediaPlayStatus(false);
	obs_sceneitem_remove(removed);
}

void SourceItemWidget::OnVisibleItem(bool visible)
{
	if (!item)
		return;
	obs_sceneitem_set_visible(item, visible);
	SetVisibleToolTip(visible);
}

void SourceItemWidget::OnEditFinished()
{
	// Disabling the edit takes its focus, which finishes the editing once more.
	if (!IsSceneRow() || !source || !nameEdit->isEnabled())
		return;
	const QString text = nameEdit->text();
	nameEdit->setCursorPosition(0);
	nameEdit->setEnabled(false);
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	obs_data_set_string(settings, "title", text.toUtf8().constData());
	title = text.isEmpty() ? QString::fromUtf8(obs_source_get_name(source)) : text;
	ShowTitle(title);
}

void SourceItemWidget::FollowSceneOrder()
{
	if (!item)
		return;
	if (auto *sourceList = qobject_cast<SourceListWidget *>(list))
		sourceList->FollowSceneOrder(obs_sceneitem_get_scene(item));
}

void SourceItemWidget::OnMoveToTop()
{
	if (!item)
		return;
	MoveItemOrder(item, OBS_ORDER_MOVE_TOP);
	// The row goes to the top with its item, so the next drag starts from the true order.
	FollowSceneOrder();
}

void SourceItemWidget::OnCenterToScreen()
{
	if (item)
		CenterToScreen(item);
}

void SourceItemWidget::OnStretchToScreen()
{
	if (item)
		StretchToScreen(item, OBS_BOUNDS_STRETCH);
}

void SourceItemWidget::OnResetSize()
{
	if (item)
		ResetItemSize(item);
}

void SourceItemWidget::SourceEnabled(bool enabled)
{
	if (visibleButton->isChecked() != enabled)
		visibleButton->setChecked(enabled);
	SetVisibleToolTip(enabled);
}

void SourceItemWidget::SourceLocked(bool locked)
{
	if (lockButton->isChecked() == locked)
		return;
	lockButton->setChecked(locked);
	SetLockToolTip(locked);
}

void SourceItemWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
	event->accept();
	if (!IsSceneRow())
		return;
	// The whole title, not its elided form, is what the user edits and stores.
	nameEdit->setEnabled(true);
	nameEdit->setText(title);
	nameEdit->setFocus();
	nameEdit->selectAll();
}
