/*
 * Joins the web player page, the control bar and the thumbnail strip, and keeps them on the same
 * document and page. Hub events and page messages come in as slots; the user's actions go out as
 * messages to the page and calls to the room client. The current tab selects the document from a
 * map by autoId, and the current row of the strip is the page shown. Changes reported by the page
 * move the strip silently, while those of the user let its signal through, which is what tells the
 * page.
 */
#include "DocumentViewWidget.h"

#include "BasicMsgBox.h"
#include "BasicTips.h"
#include "DocumentAnnouncement.h"
#include "DocumentControlBar.h"
#include "DocumentPageList.h"
#include "EngineEventObserve.h"
#include "JsonAccessors.h"
#include "JsonRef.h"
#include "OBSApp.h"
#include "PlayerMessages.h"
#include "RoomClient.h"
#include "StatusButton.h"
#include "WebViewWidget.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMetaObject>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <util/base.h>

#include <algorithm>

namespace
{

// The hub events the view follows, in the order it subscribes.
const char *const kViewEvents[] = {"OnClientLogin",	      "OnLoadDocument",	     "OnRecvDocSockMsg",
			       "OnRoomStart",	      "OnRoomStop",	     "OnLocalMasterAccess",
			       "OnLocalDrawAccess",   "OnSwitchDocPage"};

const int kStatusDelayMs = 500;
const int kWhiteboardPages = 50;
// The local user's access levels (LiveEngineUser::UserAccessLevel): the master right lets
// the user page and switch documents, the draw right draw.
const int kMasterAccess = 3;
const int kDrawAccess = 1;

QString FromUtf8(const std::string &text)
{
	return QString::fromUtf8(text.data(), int(text.size()));
}

} // namespace

DocumentViewWidget::DocumentViewWidget(QWidget *parent) : QWidget(parent)
{
	webContainer = new QWidget(this);
	webContainer->setObjectName(QStringLiteral("webContainer"));
	webContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	webView = new WebViewWidget(webContainer);
	webView->SetFailureText(QTStr("PlayerPageRetry"));
	webView->InitWebChannel();
	webView->SetHoverNotify(true);
	if (RoomClient *room = RoomClient::Instance())
		webView->LoadUrl(room->GetPptPlayerUrl());

	controlBar = new DocumentControlBar(this);
	pageList = new DocumentPageList(this);
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);
	layout->addWidget(webContainer);
	layout->addWidget(controlBar);
	layout->addWidget(pageList);
	// The web view is not in a layout; the filter gives it the container's size at each resize.
	webContainer->installEventFilter(this);
	ConnectControls();

	connect(webView, &WebViewWidget::LoadCompleteSignal, this,
		&DocumentViewWidget::OnDocViewComplete);
	connect(webView, &WebViewWidget::WebMsgSignal, this, &DocumentViewWidget::OnRecvWebMsg);
	connect(webView, &WebViewWidget::WebSocketMsgSignal, this,
		&DocumentViewWidget::OnRecvWebSocketMsg);
	statusTimer = new QTimer(this);
	// Each start() runs a fresh delay, so a pending status request is put off rather than doubled.
	statusTimer->setSingleShot(true);
	connect(statusTimer, &QTimer::timeout, this,
		[this] { webView->RunJsFunction(QStringLiteral("getPPTStatus")); });

	if (EngineEventObserve *hub = EngineEventObserve::Instance()) {
		for (const char *event : kViewEvents)
			hub->Subscribe(event, this);
	}

	// The whiteboard is opened like an announced document, which makes it the first tab. It comes
	// after the controls are made and connected, since loading fills the tabs and the strip.
	OnLoadDocument(FromUtf8(MakeDocumentAnnouncement({0, 0, 0, true}, std::string(),
							 QTStr("WHBoard").toStdString(),
							 kWhiteboardPages)));
	UpdateEditRights();
	UpdatePageInfo();
	SetZoomText(100);
}

void DocumentViewWidget::ConnectControls()
{
	DocumentControlBar *bar = controlBar;
	connect(bar->Tabs(), &QTabBar::currentChanged, this,
		&DocumentViewWidget::on_tabDocBarRudorEruza_currentChanged);
	connect(pageList, &QListWidget::currentRowChanged, this,
		&DocumentViewWidget::on_previewDocList_currentRowChanged);
	connect(bar->ListToggle(), &QPushButton::clicked, this,
		&DocumentViewWidget::on_hideListBtn_clicked);
	connect(bar->FullScreen(), &QPushButton::clicked, this,
		&DocumentViewWidget::on_fullModeBtn_clicked);
	connect(bar->SwitchView(), &QPushButton::clicked, this,
		&DocumentViewWidget::on_switchViewBtn_clicked);
	connect(bar->ZoomOut(), &QPushButton::clicked, this,
		&DocumentViewWidget::on_scaleDownBtn_clicked);
	connect(bar->ZoomIn(), &QPushButton::clicked, this,
		&DocumentViewWidget::on_scaleUpBtn_clicked);
	connect(bar->ZoomInfo(), &QPushButton::clicked, this,
		&DocumentViewWidget::on_scaleInfoBtn_clicked);
	connect(bar->PageField(), &QLineEdit::returnPressed, this, &DocumentViewWidget::OnEditPage);
	connect(bar, &DocumentControlBar::PageFieldLeft, this, &DocumentViewWidget::UpdatePageInfo);
	connect(bar, &DocumentControlBar::CloseTabClicked, this,
		&DocumentViewWidget::CloseDocumentTab);
}

// The hub forgets a receiver that is destroyed.
DocumentViewWidget::~DocumentViewWidget() = default;

bool DocumentViewWidget::IsWebPageShown() const
{
	return webView->IsWebPageShown();
}

void DocumentViewWidget::SendToWeb(const QString &text)
{
	// Until the page is shown it cannot take the message, so the text waits in order for
	// OnDocViewComplete.
	if (!webView->IsWebPageShown()) {
		pending.append(text);
		return;
	}
	webView->SendWebMessage(text);
	blog(LOG_DEBUG, "sendtoWebMsg:%s", text.toUtf8().constData());
}

void DocumentViewWidget::SendDirect(const std::string &text)
{
	// Goes past the waiting list: it is not kept for later and may overtake queued texts.
	webView->SendWebMessage(FromUtf8(text));
}

void DocumentViewWidget::SendZoom(const char *type)
{
	if (RoomClient *room = RoomClient::Instance())
		SendDirect(room->MakeZoomPPTMessage(type));
}

void DocumentViewWidget::Queue(const std::string &text)
{
	SendToWeb(FromUtf8(text));
}

int DocumentViewWidget::LocalRole() const
{
	RoomClient *room = RoomClient::Instance();
	// Without a room client or a local user the role is 0.
	SharedUserPtr user = room ? room->GetLocalUser() : nullptr;
	return user ? user->GetUserRole() : 0;
}

void DocumentViewWidget::ShowDocument(int autoId, int page, int step)
{
	if (!current)
		return;
	RoomClient *room = RoomClient::Instance();
	if (!room)
		return;
	// The page gets its message through the queue, so a document chosen while the page loads is
	// still shown later; the room is told at once.
	Queue(room->MakeChangePPTMessage(autoId, page, step));
	room->SendSliceOpen(autoId, page, step);
}

void DocumentViewWidget::UpdateEditRights()
{
	// The master's controls do not depend on granted rights and are left as they are.
	if (LocalRole() == RoleMaster)
		return;
	QLineEdit *field = controlBar->PageField();
	StatusButton *toggle = controlBar->ListToggle();
	if (rightsLevel == kMasterAccess) {
		toggle->show();
		controlBar->Tabs()->show();
		controlBar->DocLabel()->hide();
		field->setEnabled(true);
		return;
	}
	field->setEnabled(false);
	controlBar->Tabs()->hide();
	controlBar->DocLabel()->show();
	toggle->hide();
	// Unchecking by code emits no clicked signal, so the strip is hidden by hand on the next line,
	// after the button has its new state.
	toggle->setChecked(false);
	pageList->setVisible(toggle->isChecked());
}

void DocumentViewWidget::SelectPage(int page, bool notify)
{
	const int count = pageList->count();
	// In a strip of 50 pages, 70 becomes 49 and -3 becomes 0. An empty strip has no valid range to
	// clamp to, so the number is left alone.
	if (count > 0)
		page = std::clamp(page, 0, count - 1);
	if (page != pageList->currentRow())
		SetZoomText(100);
	{
		// The earlier blocked state is put back, not simply cleared, so a caller's own block
		// survives. With notify false the row moves without currentRowChanged, so a page change
		// that the player reported is not sent back to it.
		const bool blocked = pageList->signalsBlocked();
		pageList->blockSignals(!notify);
		pageList->setCurrentRow(page);
		pageList->blockSignals(blocked);
	}
	UpdatePageInfo();
}

void DocumentViewWidget::SetZoomText(int percent)
{
	controlBar->SetZoomText(percent);
}

void DocumentViewWidget::UpdatePageInfo()
{
	controlBar->ShowPageInfo(pageList->currentRow() + 1, pageList->count());
}

void DocumentViewWidget::UpdateShownAutoId()
{
	QTabBar *tabs = controlBar->Tabs();
	// With no current tab the data is empty and reads as 0, the whiteboard's id.
	const int autoId = tabs->tabData(tabs->currentIndex()).toInt();
	if (autoId == shownAutoId)
		return;
	shownAutoId = autoId;
	SetZoomText(100);
}

void DocumentViewWidget::OnClientLogin()
{
	if (RoomClient *room = RoomClient::Instance())
		Queue(room->MakeChangeUserMessage());
}

void DocumentViewWidget::OnLocalMasterAccess(int level)
{
	if (level == rightsLevel)
		return;
	rightsLevel = level;
	if (RoomClient *room = RoomClient::Instance())
		Queue(room->MakeAllowSpeakerMessage(level == kMasterAccess));
	UpdateEditRights();
}

void DocumentViewWidget::OnLocalDrawAccess(int level)
{
	if (level == rightsLevel)
		return;
	rightsLevel = level;
	if (RoomClient *room = RoomClient::Instance())
		Queue(room->MakeAllowPaintMessage(level == kDrawAccess));
	UpdateEditRights();
}

void DocumentViewWidget::OnRoomStart(bool success, qlonglong)
{
	// Only the master announces the start of the class, with the position of the document now
	// open.
	if (!success || !current || LocalRole() != RoleMaster)
		return;
	RoomClient *room = RoomClient::Instance();
	if (!room)
		return;
	room->SendSliceStart(current->autoId, current->pageId, current->stepId);
	SendDirect(room->MakeSliceStartMessage(current->autoId, current->pageId, current->stepId));
	SendDirect(room->MakeSetSessionIdMessage());
}

void DocumentViewWidget::OnRoomStop(int)
{
	// The master keeps the open documents; the others go back to the whiteboard.
	if (LocalRole() == RoleMaster)
		return;
	CloseDocumentTabs();
	// Sent explicitly, because closing the tabs changes no current tab if the whiteboard was
	// already in front, and it may stand on a later page.
	ShowDocument(0, 0, 0);
}

void DocumentViewWidget::OnDocViewComplete()
{
	controlBar->show();
	// The list is copied and emptied first, because SendToWeb appends to it again if the page is
	// not shown after all, and the loop must not run over a list that grows.
	const QStringList messages = pending;
	pending.clear();
	for (const QString &message : messages)
		SendToWeb(message);
}

void DocumentViewWidget::OnLoadDocument(QString content)
{
	JsonRef root = JsonRef::Load(content.toStdString());
	if (!json_is_object(root.get()))
		return;
	const int autoId = int(JsonGetInt(root.get(), "autoId"));
	const QString fileName = QString::fromUtf8(JsonGetString(root.get(), "fileName"));
	QTabBar *tabs = controlBar->Tabs();
	const int existing = controlBar->FindTab(autoId);
	// A document already open is only brought to the front; the page and step in the announcement
	// are not taken over. If its tab is current, nothing happens.
	if (existing >= 0) {
		tabs->setCurrentIndex(existing);
		return;
	}
	auto document = std::make_shared<DocumentViewInfo>();
	document->autoId = autoId;
	document->pageId = std::max(int(JsonGetInt(root.get(), "pageId")), 0);
	document->stepId = int(JsonGetInt(root.get(), "stepId"));
	// The page field counts to 999: a larger count from the service is cut there.
	document->totalPages = std::clamp(int(JsonGetInt(root.get(), "totalPages")), 0, MaxPages);
	document->fileId = QString::fromUtf8(JsonGetString(root.get(), "fileId"));
	current = document;
	// Must be in the map before its tab becomes current, because the tab's slot looks the document
	// up there.
	documents.insert(autoId, document);

	// Right after the current tab; with no tabs the current index is -1, so the first goes to 0.
	const int index = tabs->currentIndex() + 1;
	{
		// The first tab becomes current as it is inserted, before it has its data.
		QSignalBlocker block(tabs);
		controlBar->InsertDocumentTab(index, fileName, autoId);
	}
	// Qt made the first tab current during the blocked insertion, so setCurrentIndex would signal
	// nothing and the slot is called by hand. For later tabs the change of index calls it.
	if (tabs->currentIndex() == index)
		on_tabDocBarRudorEruza_currentChanged(index);
	else
		tabs->setCurrentIndex(index);
}

void DocumentViewWidget::OnCurrentDocument()
{
	if (!current)
		return;
	pageList->SetPages(DocumentPageList::ThumbnailPaths(current->fileId, current->totalPages));
	if (current->pageId != pageList->currentRow())
		SetZoomText(100);
	// Silent, because the tab's slot has already sent the page this position.
	SelectPage(current->pageId, false);
}

void DocumentViewWidget::OnRecvDocSockMsg(QString message)
{
	const std::string text = MakeSocketEventText(message.toStdString());
	if (!text.empty())
		Queue(text);
}

void DocumentViewWidget::OnRecvWebMsg(const QString &message)
{
	const std::string text = message.toStdString();
	blog(LOG_DEBUG, "recvWebMsg:%s", text.c_str());
	JsonRef root = JsonRef::Load(text);
	if (!json_is_object(root.get()))
		return;
	json_t *object = root.get();
	const std::string event = JsonGetString(object, "slideEvent");
	if (event == "openPop") {
		OnOpenPop(QString::fromUtf8(JsonGetString(object, "id")),
			  QString::fromUtf8(JsonGetString(object, "content")));
	} else if (event == "openToast") {
		BasicTips::ShowTips(this, QString::fromUtf8(JsonGetString(object, "content")),
				    TipInfo);
	} else if (event == "pptStatus" || event == "animationChange") {
		OnPagePosition(int(JsonGetInt(object, "autoId")), int(JsonGetInt(object, "pageId")),
			       int(JsonGetInt(object, "step")));
	} else if (event == "slideChange") {
		if (!current)
			return;
		// This message is applied to the current document, as no autoId is read from it; a
		// negative index counts as page 0.
		current->pageId = std::max(int(JsonGetInt(object, "slideIndex")), 0);
		SelectPage(current->pageId, false);
	} else if (event == "zoomChange") {
		SetZoomText(int(JsonGetInt(object, "prop")));
	}
}

void DocumentViewWidget::OnPagePosition(int autoId, int pageId, int stepId)
{
	// A position for a document that is not open, such as one just closed, is dropped.
	auto found = documents.find(autoId);
	if (found == documents.end())
		return;
	DocumentViewInfoPtr document = found.value();
	document->pageId = std::max(pageId, 0);
	document->stepId = stepId;
	// A document in the background only remembers its position, which is used when its tab is
	// chosen.
	if (document == current)
		SelectPage(document->pageId, false);
}

void DocumentViewWidget::OnOpenPop(const QString &id, const QString &content)
{
	const bool confirmed = BasicMsgBox::ShowConfirm(this, content, QString(), QString()) == 1;
	// The answer carries the id of the question, and goes out for a refusal as well.
	Queue(MakeOpenPopAnswerText(id.toStdString(), confirmed));
}

void DocumentViewWidget::OnRecvWebSocketMsg(const QString &message)
{
	if (RoomClient *room = RoomClient::Instance())
		room->SendSliceControl(message);
}

void DocumentViewWidget::OnSwitchDocPage(int page)
{
	RoomClient *room = RoomClient::Instance();
	// With the whiteboard in front, whose id is 0, the switch is not passed on.
	if (shownAutoId != 0 && room)
		SendDirect(room->MakeChangeSlideMessage(page));
}

void DocumentViewWidget::on_tabDocBarRudorEruza_currentChanged(int index)
{
	QTabBar *tabs = controlBar->Tabs();
	// Qt reports -1 when no tab is left; the last document then stays current.
	if (index < 0)
		return;
	const int autoId = tabs->tabData(index).toInt();
	// An id missing from the map gives null, and the two steps that need a document then do
	// nothing.
	current = documents.value(autoId);
	if (current)
		ShowDocument(current->autoId, current->pageId, current->stepId);
	OnCurrentDocument();
	controlBar->ShowDocumentName(index);
	// Compares with the id shown before, so the zoom text is reset only when another document came
	// to the front.
	UpdateShownAutoId();
}

void DocumentViewWidget::on_previewDocList_currentRowChanged(int index)
{
	// The page hears of it before the widgets change.
	if (RoomClient *room = RoomClient::Instance())
		SendDirect(room->MakeChangeSlideMessage(index));
	SetZoomText(100);
	UpdatePageInfo();
	// Remembered so that coming back to this tab opens the same page.
	if (current)
		current->pageId = index;
	// Restarted at each turn: while pages follow each other faster than the delay, the status is
	// asked for once, after the last.
	statusTimer->start(kStatusDelayMs);
}

void DocumentViewWidget::on_hideListBtn_clicked()
{
	pageList->setVisible(controlBar->ListToggle()->isChecked());
}

void DocumentViewWidget::on_fullModeBtn_clicked()
{
	emit FullScreenWanted();
}

void DocumentViewWidget::on_switchViewBtn_clicked()
{
	emit SwitchViewWanted();
}

void DocumentViewWidget::OnShowControl(bool visible)
{
	StatusButton *toggle = controlBar->ListToggle();
	if (toggle->isChecked())
		emit toggle->clicked(false);
	if (visible) {
		controlBar->show();
		return;
	}
	controlBar->hide();
	// The strip is a separate widget and does not vanish with the bar.
	pageList->hide();
}

void DocumentViewWidget::OnEditPage()
{
	QLineEdit *field = controlBar->PageField();
	// Read before the focus is given up, because losing it makes the bar emit PageFieldLeft, and
	// UpdatePageInfo then puts "n/m" over the typed number.
	const QString text = field->text();
	field->clearFocus();
	const int count = pageList->count();
	if (!text.isEmpty() && count > 0 &&
	    (LocalRole() == RoleMaster || rightsLevel == kMasterAccess)) {
		// Users count from 1 and rows from 0: in a document of 50 pages, 0 is taken as page 1 and
		// 120 as page 50, which is row 49.
		const int page = std::clamp(text.toInt(), 1, count);
		if (page - 1 != pageList->currentRow())
			SetZoomText(100);
		SelectPage(page - 1, true);
	}
	UpdatePageInfo();
}

void DocumentViewWidget::TurnPage(int step)
{
	const int count = pageList->count();
	if (count == 0 || (LocalRole() != RoleMaster && rightsLevel != kMasterAccess))
		return;
	const int page = std::clamp(pageList->currentRow() + step, 0, count - 1);
	// The order matters: at the first or last page the row stays the same, and the key clock is
	// not touched, so a key that turns nothing does not delay the next one.
	if (page == pageList->currentRow() || !DocumentPageList::LetPageKeyThrough())
		return;
	// With notify on, the row's slot sends the new page to the player and stores it in the
	// document.
	SelectPage(page, true);
}

void DocumentViewWidget::on_scaleDownBtn_clicked()
{
	SendZoom("small");
}

void DocumentViewWidget::on_scaleUpBtn_clicked()
{
	SendZoom("large");
}

void DocumentViewWidget::on_scaleInfoBtn_clicked()
{
	SendZoom("back-size");
	SetZoomText(100);
}

void DocumentViewWidget::CloseDocumentTab(int index)
{
	QTabBar *tabs = controlBar->Tabs();
	// Tab 0 holds the whiteboard and cannot be closed.
	if (index <= 0 || index >= tabs->count())
		return;
	// The id is read while the tab still exists. The map entry goes first, since removing the
	// current tab makes Qt select another at once and run its slot, which replaces the current
	// document.
	documents.remove(tabs->tabData(index).toInt());
	tabs->removeTab(index);
}

void DocumentViewWidget::CloseDocumentTabs()
{
	// From the right, so that a removal does not shift the tabs still to be closed; tab 0 remains.
	for (int index = controlBar->Tabs()->count() - 1; index > 0; index--)
		CloseDocumentTab(index);
}

bool DocumentViewWidget::eventFilter(QObject *watched, QEvent *event)
{
	if (watched == webContainer && event->type() == QEvent::Resize)
		webView->resize(static_cast<QResizeEvent *>(event)->size());
	return QWidget::eventFilter(watched, event);
}
