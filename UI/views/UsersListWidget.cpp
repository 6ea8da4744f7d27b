/*
 * Builds the search row, the mute switch and the list, and turns clicks into calls on the room
 * client. The answers come back as subscribed events: a click on search or mute changes neither
 * the list's mode nor the switch's icon, which wait for OnSearchUser and OnAVConnectMode.
 * Cancelling a search takes effect at once. A timer separately polls the user count and emits it
 * for the connected tab panel.
 */
#include "UsersListWidget.h"

#include "BasicTips.h"
#include "EngineEventObserve.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "UserListItemDelegate.h"
#include "UsersListModel.h"
#include "UsersListView.h"
#include "UsersTabWidget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

#include <algorithm>

namespace
{

const char switchOnIcon[] = ":/res/images/common/switch_on.svg";
const char switchOffIcon[] = ":/res/images/common/switch_off_grey.svg";

// name becomes the object name, by which the click slots are found; toolTip is a text key that
// QTStr looks up.
QPushButton *MakeSearchButton(QWidget *parent, const char *name, const char *toolTip)
{
	auto *button = new QPushButton(parent);
	button->setObjectName(QLatin1String(name));
	button->setFixedSize(24, 24);
	button->setCursor(Qt::PointingHandCursor);
	button->setToolTip(QTStr(toolTip));
	// Without focus of its own a button leaves the keyboard in the search box when it is clicked.
	button->setFocusPolicy(Qt::NoFocus);
	return button;
}

} // namespace

UsersListWidget::UsersListWidget(QWidget *parent) : QWidget(parent)
{
	searchEdit = new QLineEdit(this);
	searchEdit->setObjectName(QStringLiteral("searchEdit"));
	searchEdit->setPlaceholderText(QTStr("SearchKey"));
	searchEdit->setFixedSize(180, 24);
	searchButton = MakeSearchButton(searchEdit, "searchButton", "SearchUser");
	cancelSearch = MakeSearchButton(searchEdit, "cancelSearch", "CancelSearchUser");
	cancelSearch->hide();
	// The layout belongs to the line edit itself, so both buttons lie inside the box, pushed to
	// its right end by the stretch.
	auto *editLayout = new QHBoxLayout(searchEdit);
	editLayout->setContentsMargins(0, 0, 0, 0);
	editLayout->setSpacing(0);
	editLayout->addStretch();
	editLayout->addWidget(searchButton);
	editLayout->addWidget(cancelSearch);

	muteAllAudio = new QToolButton(this);
	muteAllAudio->setObjectName(QStringLiteral("muteAllAudio"));
	muteAllAudio->setText(QTStr("AllAudioMute"));
	muteAllAudio->setIcon(QIcon(QLatin1String(switchOffIcon)));
	muteAllAudio->setIconSize(QSize(24, 14));
	muteAllAudio->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
	muteAllAudio->setCursor(Qt::PointingHandCursor);
	muteAllAudio->hide();

	auto *topRow = new QHBoxLayout;
	topRow->setSpacing(12);
	topRow->setContentsMargins(16, 8, 0, 8);
	topRow->addWidget(searchEdit);
	topRow->addWidget(muteAllAudio);
	topRow->addStretch();

	usersList = new UsersListView(this);
	usersList->setObjectName(QStringLiteral("usersList"));
	usersList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	usersList->setFrameShape(QFrame::NoFrame);
	usersList->setFlow(QListView::TopToBottom);
	usersList->setAttribute(Qt::WA_MacShowFocusRect, false);
	usersList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
	usersList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	// The view does not take ownership of a delegate; the parent given here deletes it.
	usersList->setItemDelegate(new UserListItemDelegate(usersList));

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addLayout(topRow);
	layout->addWidget(usersList);

	// Ties on_<object name>_clicked to the child of that name, so the three buttons must exist and
	// be named before this call, and renaming one means renaming its slot. OnSearchReturnPressed
	// does not follow the pattern and is connected by hand.
	QMetaObject::connectSlotsByName(this);
	connect(searchEdit, &QLineEdit::returnPressed, this,
		&UsersListWidget::OnSearchReturnPressed);

	// The first count goes out one interval after construction, not at once.
	pollTimer = new QTimer(this);
	pollTimer->setInterval(2000);
	connect(pollTimer, &QTimer::timeout, this, &UsersListWidget::PollUsersCount);
	pollTimer->start();

	EngineEventObserve::SubscribeEvents(this, {"OnSearchUser", "OnAVConnectMode"});
}

UsersListWidget::~UsersListWidget()
{
	delete pollTimer;
}

void UsersListWidget::on_searchButton_clicked()
{
	// Text of spaces alone trims to nothing and starts no search.
	std::string text = searchEdit->text().trimmed().toStdString();
	RoomClient *room = RoomClient::Instance();
	if (!text.empty() && room)
		room->SearchUser(text);
	cancelSearch->show();
}

void UsersListWidget::OnSearchReturnPressed()
{
	// Return on an empty box ends the search, so clearing the text and pressing Return does the
	// same as the cancel button.
	if (searchEdit->displayText().isEmpty())
		on_cancelSearch_clicked();
	else
		on_searchButton_clicked();
}

void UsersListWidget::OnSearchUser()
{
	usersList->SetSearchMode(true);
}

void UsersListWidget::on_cancelSearch_clicked()
{
	// The typed text stays in the box, ready to be searched again. The list leaves search mode
	// even when there is no room client.
	cancelSearch->hide();
	usersList->SetSearchMode(false);
	if (RoomClient *room = RoomClient::Instance())
		room->ClearSearchMarks();
}

void UsersListWidget::on_muteAllAudio_clicked()
{
	// While the engine is not active a click just shows a tip, over mainWidget if the window has
	// one, else over the window itself.
	if (!LiveCoreEngine::GetEngine()->IsActive()) {
		QWidget *window = App()->GetMainWindow();
		if (!window)
			return;
		QWidget *mainWidget = window->findChild<QWidget *>(QStringLiteral("mainWidget"));
		BasicTips::ShowDefaultTips(mainWidget ? mainWidget : window, QTStr("StreamFirst"));
		return;
	}
	// Asks for the opposite of the last reported state and leaves allMuted alone. From false it
	// passes true; once mode 2 is reported allMuted is true and the next click passes false.
	if (RoomClient *room = RoomClient::Instance())
		room->MuteRoomVideoAudio(2, !allMuted);
}

void UsersListWidget::OnAVConnectMode(int mode)
{
	allMuted = mode == 2;
	muteAllAudio->setIcon(QIcon(QLatin1String(allMuted ? switchOnIcon : switchOffIcon)));
}

void UsersListWidget::UpdateMuteAllVisible(int outputMode)
{
	if (outputMode != OutputModeRTC) {
		muteAllAudio->hide();
		return;
	}
	SharedUserPtr local = RoomClient::LocalUser();
	if (local && local->GetUserRole() == RoleMaster)
		muteAllAudio->show();
}

void UsersListWidget::SetTabWidget(UsersTabWidget *tabs)
{
	// The old panel is disconnected first, so that it gets no more counts and setting the same
	// panel twice does not deliver each count twice. A null panel just detaches; one already
	// destroyed has cleared the QPointer.
	if (tabWidget)
		disconnect(this, &UsersListWidget::UsersCount, tabWidget, nullptr);
	tabWidget = tabs;
	if (tabs)
		connect(this, &UsersListWidget::UsersCount, tabs, &UsersTabWidget::OnUsersCount);
}

void UsersListWidget::PollUsersCount()
{
	// The room client is asked only while someone listens for the count.
	if (!isSignalConnected(QMetaMethod::fromSignal(&UsersListWidget::UsersCount)))
		return;
	// The room counts those in its chat; the list also holds the users known only to the
	// RTC room, and the count is never below the rows shown under it.
	if (RoomClient *room = RoomClient::Instance())
		emit UsersCount(std::max(int(room->GetRoomStatus()),
					 usersList->SourceModel()->rowCount()));
}
