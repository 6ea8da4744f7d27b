/*
 * Keeps a strip of tab buttons, a stack of pages and a shared web page in step. A click on a
 * button reaches OnSelectTab through the button group; it picks the page and, for the tabs with a
 * panel type, retitles the chat page and sends it the panel's name. Messages to the web page are
 * dropped until it is shown, so OnChatPageLoaded sends the current panel and font size again. The
 * tab id serves as button id, table index and stack index alike, which the order of adding tabs
 * must respect.
 */
#include "UsersTabWidget.h"

#include "EngineEventObserve.h"
#include "JsonRef.h"
#include "OBSApp.h"
#include "UsersListWidget.h"
#include "WebViewWidget.h"
#include "WidgetHelpers.h"
#include "WindowHelper.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace
{

struct TabInfo {
	const char *textKey;
	const char *panelType; // for the chat page; null for tabs of their own
};

// Indexed by UsersTabWidget::Tab, so the rows must keep the enum's order: tabs[QuestionTab] is row
// 3, with panel "qa".
const TabInfo tabs[UsersTabWidget::TabCount] = {
    {"ChatTab", "chat"},      {"SourcesTab", nullptr}, {"UserMembers", nullptr},
    {"QuestionAnswer", "qa"}, {"Ask", "ask"},
};

// Guards each index into the table; -1 and TabCount are both refused.
bool IsTabId(int id)
{
	return id >= 0 && id < UsersTabWidget::TabCount;
}

// Returns the title bar and hands its layout out through the last parameter, for the caller to
// fill; the bar owns the layout.
QFrame *MakeTitle(QWidget *parent, const char *name, QHBoxLayout **layout)
{
	auto *title = new QFrame(parent);
	title->setObjectName(QLatin1String(name));
	title->setFixedHeight(32);
	*layout = new QHBoxLayout(title);
	(*layout)->setContentsMargins(16, 0, 0, 8);
	(*layout)->setSpacing(0);
	return title;
}

} // namespace

UsersTabWidget::UsersTabWidget(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint)
{
	stackedWidget = new QStackedWidget(this);
	stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
	stackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

	controlFrame = new QFrame(this);
	controlFrame->setObjectName(QStringLiteral("controlFrame"));
	controlFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
	controlFrame->setMinimumHeight(32);
	auto *strip = new QHBoxLayout(controlFrame);
	strip->setContentsMargins(0, 0, 0, 0);
	strip->setSpacing(0);

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(stackedWidget);
	layout->addWidget(controlFrame);

	tabGroup = new QButtonGroup(this);
	// Checking one button unchecks the others. idClicked comes from clicks, click() included, but
	// not from setChecked.
	tabGroup->setExclusive(true);
	connect(tabGroup, &QButtonGroup::idClicked, this, &UsersTabWidget::OnSelectTab);

	EngineEventObserve::SubscribeEvents(this, {"OnUserActive"});
}

UsersTabWidget::~UsersTabWidget() = default;

QPushButton *UsersTabWidget::TabButton(int id) const
{
	return qobject_cast<QPushButton *>(tabGroup->button(id));
}

QPushButton *UsersTabWidget::MakeTitleButton(QWidget *parent, const char *name, const char *toolTip)
{
	auto *button = new QPushButton(parent);
	button->setObjectName(QLatin1String(name));
	button->setFixedSize(32, 32);
	button->setCursor(Qt::PointingHandCursor);
	button->setToolTip(QTStr(toolTip));
	return button;
}

void UsersTabWidget::AddTab(int id, QWidget *page)
{
	// An unknown id or a tab that already has its button is ignored, and the page passed with it
	// is not taken.
	if (!IsTabId(id) || tabGroup->button(id))
		return;
	auto *button = new QPushButton(QTStr(tabs[id].textKey), controlFrame);
	button->setCheckable(true);
	button->setObjectName(QStringLiteral("tabItem"));
	button->setMinimumHeight(32);
	button->setCursor(Qt::PointingHandCursor);
	tabGroup->addButton(button, id);
	controlFrame->layout()->addWidget(button);

	// The questions and asking tabs get a button but no page, since OnSelectTab shows the chat
	// page for them.
	QWidget *tabPage = nullptr;
	if (id == ChatTab)
		tabPage = BuildChatPage(qobject_cast<WebViewWidget *>(page));
	else if (id == SourcesTab)
		tabPage = page;
	else if (id == MembersTab)
		tabPage = BuildUsersPage(page);
	// OnSelectTab uses the id as stack index, so the chat, sources and members pages must all be
	// there, best added in that order. With chat and members alone, members would land at index 1
	// while index 2 is asked for.
	if (tabPage)
		stackedWidget->insertWidget(id, tabPage);
}

QWidget *UsersTabWidget::BuildChatPage(WebViewWidget *view)
{
	auto *page = new QWidget(stackedWidget);
	page->setObjectName(QStringLiteral("chatWidget"));
	QHBoxLayout *titleLayout = nullptr;
	QFrame *title = MakeTitle(page, "titleChat", &titleLayout);
	webLabel = new QLabel(title);
	webLabel->setObjectName(QStringLiteral("webLabel"));
	webLabel->setFixedHeight(32);
	fontZoomInBtn = MakeTitleButton(title, "fontZoomInBtn", "FontZoomIn");
	fontZoomOutBtn = MakeTitleButton(title, "fontZoomOutBtn", "FontZoomOut");
	closeChatBtn = MakeTitleButton(title, "closeChatBtn", "WindowClose");
	// The size starts at "sm", the smallest, so there is nothing to zoom out to yet. The close
	// button waits for SetFloating(true).
	fontZoomOutBtn->hide();
	closeChatBtn->hide();
	titleLayout->addWidget(webLabel);
	titleLayout->addWidget(fontZoomInBtn);
	titleLayout->addWidget(fontZoomOutBtn);
	titleLayout->addStretch();
	titleLayout->addWidget(closeChatBtn, 0, Qt::AlignVCenter);
	connect(fontZoomInBtn, &QPushButton::clicked, this, &UsersTabWidget::OnFontZoomIn);
	connect(fontZoomOutBtn, &QPushButton::clicked, this, &UsersTabWidget::OnFontZoomOut);
	// Closes the whole panel, not just this page.
	connect(closeChatBtn, &QPushButton::clicked, this, &QWidget::close);

	auto *layout = new QVBoxLayout(page);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(title);
	chatView = view;
	if (view) {
		layout->addWidget(view);
		// The signal can come more than once for one view; each time the page is given its panel
		// and size again.
		connect(view, &WebViewWidget::LoadCompleteSignal, this,
			&UsersTabWidget::OnChatPageLoaded);
	}
	return page;
}

QWidget *UsersTabWidget::BuildUsersPage(QWidget *panel)
{
	auto *page = new QWidget(stackedWidget);
	page->setObjectName(QStringLiteral("usersPage"));
	QHBoxLayout *titleLayout = nullptr;
	QFrame *title = MakeTitle(page, "titleUsers", &titleLayout);
	usersLabel = new QLabel(QTStr("UsersTotal").arg(0), title);
	usersLabel->setObjectName(QStringLiteral("usersLabel"));
	usersLabel->setFixedHeight(32);
	closeUsersBtn = MakeTitleButton(title, "closeUsersBtn", "WindowClose");
	closeUsersBtn->hide();
	titleLayout->addWidget(usersLabel);
	titleLayout->addStretch();
	titleLayout->addWidget(closeUsersBtn, 0, Qt::AlignVCenter);
	connect(closeUsersBtn, &QPushButton::clicked, this, &QWidget::close);

	auto *layout = new QVBoxLayout(page);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(title);
	if (panel)
		layout->addWidget(panel);
	// Connects the panel's count to OnUsersCount, which replaces the 0 in the label. Another kind
	// of widget is shown all the same, but brings no counts.
	if (auto *users = qobject_cast<UsersListWidget *>(panel))
		users->SetTabWidget(this);
	return page;
}

void UsersTabWidget::OnSelectTab(int id)
{
	// Set before UpdateChatTitle, which reads it to choose the title.
	currentTab = id;
	bool chatPage = id == QuestionTab || id == AskTab;
	// For example, AskTab shows stack page 0, titles it "Ask" and sends type "ask"; MembersTab
	// shows page 2 and sends nothing.
	stackedWidget->setCurrentIndex(chatPage ? ChatTab : id);
	if (IsTabId(id) && tabs[id].panelType) {
		UpdateChatTitle();
		if (chatView)
			SendChatMessage("SWITCH_WEB_PANEL", "type", tabs[id].panelType);
	}
	// Opening a tab puts out its light. A changed dynamic property does not restyle a widget by
	// itself, hence the repolish.
	QPushButton *button = TabButton(id);
	if (button && button->property("active").toBool()) {
		button->setProperty("active", false);
		RepolishWidget(button);
	}
}

void UsersTabWidget::UpdateChatTitle()
{
	// There is no label until the chat tab has been added.
	if (!webLabel)
		return;
	if (currentTab == ChatTab)
		webLabel->setText(QTStr("Chat").arg(usersTotal));
	else if (currentTab == QuestionTab)
		webLabel->setText(QTStr("QuestionAnswerTitle"));
	else if (currentTab == AskTab)
		webLabel->setText(QTStr("Ask"));
}

void UsersTabWidget::OnUserActive(const SharedUserPtr &, const QString &event)
{
	// Maps the event to the tab it concerns. Both question events light the asking tab, and events
	// not named here light none.
	int id;
	if (event == QLatin1String("SPEAK"))
		id = ChatTab;
	else if (event == QLatin1String("S_QUESTION") || event == QLatin1String("T_ANSWER"))
		id = AskTab;
	else if (event == QLatin1String("WAIT"))
		id = MembersTab;
	else
		return;
	QPushButton *button = TabButton(id);
	// No light for a tab that was not added, is the one selected, or is lit already.
	if (!button || button->isChecked() || button->property("active").toBool())
		return;
	button->setProperty("active", true);
	RepolishWidget(button);
}

void UsersTabWidget::OnUsersCount(int totalCount)
{
	// Kept so that UpdateChatTitle can show the total on return to the chat tab. The chat title is
	// written here on that tab alone, because the questions and asking tabs use the same label.
	usersTotal = totalCount;
	if (usersLabel)
		usersLabel->setText(QTStr("UsersTotal").arg(totalCount));
	if (currentTab == ChatTab && webLabel)
		webLabel->setText(QTStr("Chat").arg(totalCount));
}

// A page that has just loaded, or loaded again after its renderer ended, starts on its
// chat panel in its own font size: a panel or size chosen while it loaded, or before it
// loaded again, would be lost.
void UsersTabWidget::OnChatPageLoaded()
{
	if (currentTab != ChatTab && IsTabId(currentTab) && tabs[currentTab].panelType)
		SendChatMessage("SWITCH_WEB_PANEL", "type", tabs[currentTab].panelType);
	// Until a zoom button has taken effect the page keeps its own size.
	if (fontChosen)
		SendChatMessage("SWITCH_WEB_FONT", "size", fontSize.constData());
}

void UsersTabWidget::SetFontSize(const char *size, bool zoomInShown)
{
	// Needs the chat page's buttons. Both callers check chatView first, and BuildChatPage sets
	// that after making them.
	fontSize = size;
	fontChosen = true;
	fontZoomInBtn->setVisible(zoomInShown);
	fontZoomOutBtn->setVisible(!zoomInShown);
	SendChatMessage("SWITCH_WEB_FONT", "size", size);
}

void UsersTabWidget::OnFontZoomIn()
{
	if (!chatView || !chatView->IsWebPageShown())
		return;
	// The sizes run sm, md, lg, with one zoom button shown at a time. At md the button just used
	// stays, so two clicks lead from sm to lg; there the other button takes over and two clicks
	// lead back.
	if (fontSize == "sm")
		SetFontSize("md", true);
	else
		SetFontSize("lg", false);
}

void UsersTabWidget::OnFontZoomOut()
{
	// Without a shown page the message would be dropped, so the size and buttons stay as they are
	// too.
	if (!chatView || !chatView->IsWebPageShown())
		return;
	if (fontSize == "lg")
		SetFontSize("md", false);
	else
		SetFontSize("sm", true);
}

void UsersTabWidget::SendChatMessage(const char *event, const char *key, const char *value)
{
	// A page still loading has no handler for it yet: once loaded it gets the panel and
	// size of then (OnChatPageLoaded).
	if (!chatView || !chatView->IsWebPageShown())
		return;
	JsonRef message(json_object());
	// json_object_set_new takes over the reference to the new string, so the strings need no
	// release here.
	json_object_set_new(message.get(), "EVENT", json_string(event));
	json_object_set_new(message.get(), key, json_string(value));
	char *text = json_dumps(message.get(), JSON_PRESERVE_ORDER);
	if (!text)
		return;
	chatView->SendWebMessage(QString::fromUtf8(text));
	// json_dumps allocates the text and leaves it to the caller; fromUtf8 has already copied it.
	free(text);
}

void UsersTabWidget::SelectTab(int id)
{
	QPushButton *button = TabButton(id);
	if (!button)
		return;
	// A click rather than setChecked alone, which would mark the button but not run OnSelectTab,
	// leaving the old page up.
	button->click();
	button->setChecked(true);
}

void UsersTabWidget::SetTabVisible(int id, bool visible)
{
	// Hides the button only; if the tab is selected, its page stays.
	if (QPushButton *button = TabButton(id))
		button->setVisible(visible);
}

void UsersTabWidget::SetFloating(bool on)
{
	// Either page may not have been added, so each button is checked for null.
	auto showCloseButtons = [this](bool shown) {
		if (closeUsersBtn)
			closeUsersBtn->setVisible(shown);
		if (closeChatBtn)
			closeChatBtn->setVisible(shown);
	};
	if (on) {
		if (!windowHelper) {
			windowHelper = new WindowHelper(this);
			windowHelper->ActivateOn(this);
			windowHelper->SetMovable(true);
			windowHelper->SetResizable(false);
		}
		// Also runs when the panel floats already, which shows the close button of a page added
		// since.
		showCloseButtons(true);
		return;
	}
	if (!windowHelper)
		return;
	delete windowHelper;
	windowHelper = nullptr;
	showCloseButtons(false);
}
