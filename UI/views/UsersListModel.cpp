#include "UsersListModel.h"

#include "EngineEventObserve.h"
#include "RoomClient.h"

#include <QMovie>

#include <enginekit/LiveCoreEngine.h>

#include <algorithm>
#include <cstring>

namespace
{

const char *const modelEvents[] = {
    "OnClientLogin",       "OnAddLiveUser",     "OnRemoveLiveUser",     "OnConnectStatusChanged",
    "OnLocalMasterAccess", "OnLocalDrawAccess", "OnRemoteMasterAccess", "OnRemoteDrawAccess",
    "OnNicknameChanged",   "OnForbitSpeak",     "OnStreamingStart",     "OnStreamingStop",
};

// Newcomers sorted and merged in one batch: half the list, within these bounds, so large
// rooms fill in a few batches and no batch holds the GUI thread long.
const size_t minBatch = 2048;
const size_t maxBatch = 16384;

// A batch costs a pass over the rows (here and in the views): while fewer than a batch
// wait, batches come no closer than this many milliseconds per 10,000 rows, so in a
// large room they take a small share of the time while users arrive.
const qint64 batchSpacingPer10k = 10;

// The first of the rows in [begin, end) that the user comes before, searched for in steps
// that double back from `end` and then by halves: a batch of newcomers spread over the
// list, placed from the last, looks at about log(rows / newcomers) rows each.
template <typename Iterator, typename Slot, typename Less>
Iterator PlaceBefore(Iterator begin, Iterator end, const Slot &user, Less before)
{
	ptrdiff_t step = 1;
	Iterator high = end;
	while (high - begin >= step && before(user, *(high - step))) {
		high -= step;
		step *= 2;
	}
	Iterator low = high - begin >= step ? high - step : begin;
	return std::upper_bound(low, high, user, before);
}

} // namespace

UsersListModel::SortKey UsersListModel::KeyOf(const LiveEngineUser &user)
{
	SortKey key;
	key.group = user.ListGroup();
	const std::string &nick = user.UserNickName();
	std::memcpy(key.nick, nick.data(), std::min(nick.size(), SortKey::nickBytes));
	return key;
}

bool UsersListModel::Before(const Slot &a, const Slot &b)
{
	if (a.key.group != b.key.group)
		return a.key.group < b.key.group;
	// Nicknames compare by their bytes: where the first bytes differ (a shorter name padded
	// with zeros) they decide.
	const int byNick = std::memcmp(a.key.nick, b.key.nick, SortKey::nickBytes);
	if (byNick != 0)
		return byNick < 0;
	return *a.user > *b.user;
}

UsersListModel::UsersListModel(QObject *parent) : QAbstractListModel(parent)
{
	qRegisterMetaType<PermitState>();
	byId.reserve(8);
	byId.max_load_factor(1.0f);
	flushTimer.setSingleShot(true);
	connect(&flushTimer, &QTimer::timeout, this, &UsersListModel::Flush);
	sinceFlush.start();

	EngineEventObserve *hub = EngineEventObserve::Instance();
	for (const char *name : modelEvents)
		hub->Subscribe(name, this);
}

UsersListModel::~UsersListModel()
{
	// A list that outlives the hub (closed after the services shut down) has nothing to
	// leave.
	EngineEventObserve *hub = EngineEventObserve::Instance();
	if (!hub)
		return;
	for (const char *name : modelEvents)
		hub->Unsubscribe(name, this);
}

int UsersListModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : int(rows.size());
}

QVariant UsersListModel::data(const QModelIndex &index, int role) const
{
	if (!index.isValid() || index.row() >= int(rows.size()))
		return QVariant();
	const Row &row = *rows[size_t(index.row())].row;
	switch (role) {
	case UserRole:
		return QVariant::fromValue(row.user);
	case PermitRole:
		return QVariant::fromValue(row.permit);
	case ConnectingFrameRole:
		return row.permit.ShowsAnimation() ? QVariant(ConnectingFrame()) : QVariant();
	default:
		return QVariant();
	}
}

SharedUserPtr UsersListModel::UserAt(int row) const
{
	return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].row->user : SharedUserPtr();
}

PermitState UsersListModel::PermitAt(int row) const
{
	return row >= 0 && row < int(rows.size()) ? rows[size_t(row)].row->permit : PermitState();
}

bool UsersListModel::IsListed(const SharedUserPtr &user) const
{
	return user && byId.count(user->UserUniqueId());
}

int UsersListModel::RowOfUser(const SharedUserPtr &user)
{
	if (!IsListed(user))
		return -1;
	Flush();
	auto found = byId.find(user->UserUniqueId());
	return found != byId.end() ? found->second->index : -1;
}

bool UsersListModel::Direct() const
{
	return pending.empty() && leavingRows == 0 && rows.size() < size_t(directRowLimit);
}

void UsersListModel::Renumber(int from, int to)
{
	for (int i = std::max(from, 0); i < to && i < int(rows.size()); ++i)
		rows[size_t(i)].row->index = i;
}

int UsersListModel::SortedPlace(const Slot &slot, int skip) const
{
	// Binary search over the other rows.
	int low = 0;
	int high = int(rows.size()) - (skip >= 0 ? 1 : 0);
	while (low < high) {
		int mid = (low + high) / 2;
		int at = skip >= 0 && mid >= skip ? mid + 1 : mid;
		if (Before(rows[size_t(at)], slot))
			low = mid + 1;
		else
			high = mid;
	}
	return low;
}

bool UsersListModel::InOrder(int index) const
{
	const Slot &slot = rows[size_t(index)];
	if (index > 0 && Before(slot, rows[size_t(index - 1)]))
		return false;
	if (index + 1 < int(rows.size()) && Before(rows[size_t(index + 1)], slot))
		return false;
	return true;
}

void UsersListModel::AddUser(const SharedUserPtr &user)
{
	if (!user || byId.count(user->UserUniqueId()))
		return;
	auto row = std::make_unique<Row>();
	row->user = user;
	UpdatePermit(*row);
	Row *added = row.get();
	byId.emplace(user->UserUniqueId(), added);
	if (Direct()) {
		InsertAt({KeyOf(*user), user.get(), std::move(row)});
		TrackAnimation(added);
		UpdateConnectingAnimation();
		return;
	}
	pending.push_back({SortKey(), user.get(), std::move(row)});
	ScheduleFlush();
}

void UsersListModel::InsertAt(Slot slot)
{
	int place = SortedPlace(slot, -1);
	beginInsertRows(QModelIndex(), place, place);
	rows.insert(rows.begin() + place, std::move(slot));
	Renumber(place, int(rows.size()));
	endInsertRows();
}

void UsersListModel::RemoveUser(const SharedUserPtr &user)
{
	if (!user)
		return;
	auto found = byId.find(user->UserUniqueId());
	if (found == byId.end())
		return;
	Row *row = found->second;
	byId.erase(found);
	if (row->index < 0) {
		// Never shown: it leaves the batch it waits in.
		row->leaving = true;
		return;
	}
	animating.erase(row);
	if (Direct()) {
		int index = row->index;
		beginRemoveRows(QModelIndex(), index, index);
		rows.erase(rows.begin() + index);
		Renumber(index, int(rows.size()));
		endRemoveRows();
	} else {
		row->leaving = true;
		++leavingRows;
		ScheduleFlush();
	}
	UpdateConnectingAnimation();
}

size_t UsersListModel::BatchSize() const
{
	return std::min(std::max(rows.size() / 2, minBatch), maxBatch);
}

void UsersListModel::ScheduleFlush()
{
	// A full batch waiting goes in at the next turn of the event loop.
	qint64 spacing =
	    pending.size() >= BatchSize() ? 0 : qint64(rows.size()) * batchSpacingPer10k / 10000;
	qint64 wait = std::max<qint64>(0, spacing - sinceFlush.elapsed());
	if (flushTimer.isActive() && flushTimer.remainingTime() <= wait)
		return;
	flushTimer.start(int(wait));
}

void UsersListModel::Merge(Slots &newcomers, Slots &departed)
{
	// In place: a second list as large as this one, new memory mapped page by page, would
	// cost a large room more on each batch than the merge does. Rows that leave are first moved aside, the others closed up.
	if (leavingRows > 0) {
		auto kept = rows.begin();
		for (auto at = rows.begin(); at != rows.end(); ++at) {
			if (at->row->leaving)
				departed.push_back(std::move(*at));
			else if (kept++ != at)
				*(kept - 1) = std::move(*at);
		}
		rows.erase(kept, rows.end());
	}
	// Then from the back: each newcomer's place is searched for among the rows before the
	// last one's, so a batch costs about its size times log(rows / batch) comparisons and
	// one pass of moves.
	const size_t count = rows.size();
	rows.resize(count + newcomers.size());
	auto end = rows.begin() + long(count);
	auto out = rows.end();
	for (auto newcomer = newcomers.rbegin(); newcomer != newcomers.rend(); ++newcomer) {
		auto place = PlaceBefore(rows.begin(), end, *newcomer, Before);
		out = std::move_backward(place, end, out);
		end = place;
		*--out = std::move(*newcomer);
	}
}

void UsersListModel::Flush()
{
	flushTimer.stop();
	if (pending.empty() && leavingRows == 0)
		return;
	// The newcomers of this batch, in the engine's order; the rest wait for the next.
	const size_t batch = BatchSize();
	Slots &newcomers = batchSlots;
	newcomers.clear();
	size_t taken = 0;
	for (; taken < pending.size() && newcomers.size() < batch; ++taken) {
		Slot &slot = pending[taken];
		if (slot.row->leaving)
			continue;
		// The record as it is now: it was not read while it waited.
		slot.key = KeyOf(*slot.user);
		newcomers.push_back(std::move(slot));
	}
	pending.erase(pending.begin(), pending.begin() + long(taken));
	if (newcomers.empty() && leavingRows == 0) {
		if (!pending.empty())
			ScheduleFlush();
		return;
	}
	std::sort(newcomers.begin(), newcomers.end(), Before);
	std::vector<Row *> arrived;
	arrived.reserve(newcomers.size());
	for (const Slot &slot : newcomers)
		arrived.push_back(slot.row.get());

	emit layoutAboutToBeChanged();
	const QModelIndexList before = persistentIndexList();
	std::vector<Row *> beforeRows;
	beforeRows.reserve(size_t(before.size()));
	for (const QModelIndex &index : before)
		beforeRows.push_back(
		    index.row() < int(rows.size()) ? rows[size_t(index.row())].row.get() : nullptr);
	// Rows that leave go after the views have let go of them.
	Slots departed;
	Merge(newcomers, departed);
	newcomers.clear();
	Renumber(0, int(rows.size()));

	QModelIndexList after;
	after.reserve(before.size());
	for (size_t i = 0; i < beforeRows.size(); ++i) {
		Row *row = beforeRows[i];
		after.push_back(row && !row->leaving ? index(row->index, before[int(i)].column())
						     : QModelIndex());
	}
	leavingRows = 0;
	changePersistentIndexList(before, after);
	emit layoutChanged();
	departed.clear();
	sinceFlush.restart();
	for (Row *row : arrived)
		TrackAnimation(row);
	UpdateConnectingAnimation();
	if (!pending.empty())
		ScheduleFlush();
}

void UsersListModel::UpdatePermit(Row &row)
{
	const LiveEngineUser &user = *row.user;
	row.permit.Update(LiveCoreEngine::GetEngine()->IsActive(), user.UserConnectStatus(),
			  user.GuestWait(), user.GetUserRole());
}

void UsersListModel::RefreshUser(const SharedUserPtr &user)
{
	if (!user)
		return;
	auto found = byId.find(user->UserUniqueId());
	if (found == byId.end())
		return;
	Row *row = found->second;
	UpdatePermit(*row);
	// A row that waits takes its place when it goes in: its key is read then.
	if (row->index < 0)
		return;
	TrackAnimation(row);
	rows[size_t(row->index)].key = KeyOf(*user);
	if (InOrder(row->index)) {
		QModelIndex changed = index(row->index);
		emit dataChanged(changed, changed);
	} else {
		MoveToPlace(row);
	}
	UpdateConnectingAnimation();
}

void UsersListModel::MoveToPlace(Row *row)
{
	int from = row->index;
	int to = SortedPlace(rows[size_t(from)], from);
	if (to == from) {
		QModelIndex changed = index(from);
		emit dataChanged(changed, changed);
		return;
	}
	// Qt counts the destination before the move: one past the target when moving down.
	beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
	Slot moving = std::move(rows[size_t(from)]);
	rows.erase(rows.begin() + from);
	rows.insert(rows.begin() + to, std::move(moving));
	Renumber(std::min(from, to), std::max(from, to) + 1);
	endMoveRows();
	// The views learn of the new look of the moved row as well.
	QModelIndex changed = index(to);
	emit dataChanged(changed, changed);
}

void UsersListModel::RefreshAllPermits()
{
	for (Slot &slot : pending)
		UpdatePermit(*slot.row);
	for (Slot &slot : rows) {
		Row &row = *slot.row;
		PermitState before = row.permit;
		UpdatePermit(row);
		TrackAnimation(&row);
		if (!row.permit.LooksLike(before)) {
			QModelIndex changed = index(row.index);
			emit dataChanged(changed, changed);
		}
	}
	UpdateConnectingAnimation();
}

void UsersListModel::ShowConnecting(const SharedUserPtr &user)
{
	int index = RowOfUser(user);
	if (index < 0)
		return;
	Row *row = rows[size_t(index)].row.get();
	row->permit.ShowConnecting();
	TrackAnimation(row);
	QModelIndex changed = this->index(index);
	emit dataChanged(changed, changed);
	UpdateConnectingAnimation();
}

QPixmap UsersListModel::ConnectingFrame() const
{
	return connectingMovie ? connectingMovie->currentPixmap() : QPixmap();
}

void UsersListModel::TrackAnimation(Row *row)
{
	if (row->index >= 0 && !row->leaving && row->permit.ShowsAnimation())
		animating.insert(row);
	else
		animating.erase(row);
}

void UsersListModel::UpdateConnectingAnimation()
{
	bool shown = !animating.empty();
	if (shown && !connectingMovie) {
		connectingMovie =
		    new QMovie(QStringLiteral(":/res/images/gif/connecting.gif"), {}, this);
		connectingMovie->setScaledSize(QSize(40, 24));
		connect(connectingMovie, &QMovie::frameChanged, this,
			&UsersListModel::OnConnectingFrame);
		connectingMovie->start();
	} else if (!shown && connectingMovie) {
		connectingMovie->stop();
		connectingMovie->deleteLater();
		connectingMovie = nullptr;
	}
}

void UsersListModel::OnConnectingFrame()
{
	// Only the rows that show the animation change with its frames.
	for (const Row *row : animating) {
		QModelIndex changed = index(row->index);
		emit dataChanged(changed, changed, {ConnectingFrameRole});
	}
}

void UsersListModel::OnClientLogin()
{
	AddUser(RoomClient::LocalUser());
}

void UsersListModel::OnAddLiveUser(const SharedUserPtr &liveUser)
{
	AddUser(liveUser);
}

void UsersListModel::OnRemoveLiveUser(const SharedUserPtr &liveUser)
{
	RemoveUser(liveUser);
}

void UsersListModel::OnConnectStatusChanged(const SharedUserPtr &liveUser, int)
{
	RefreshUser(liveUser);
}

void UsersListModel::OnLocalMasterAccess(int)
{
	RefreshUser(RoomClient::LocalUser());
}

void UsersListModel::OnLocalDrawAccess(int)
{
	RefreshUser(RoomClient::LocalUser());
}

void UsersListModel::OnRemoteMasterAccess(const SharedUserPtr &liveUser, int)
{
	RefreshUser(liveUser);
}

void UsersListModel::OnRemoteDrawAccess(const SharedUserPtr &liveUser, int)
{
	RefreshUser(liveUser);
}

void UsersListModel::OnNicknameChanged(const SharedUserPtr &liveUser, const QString &)
{
	RefreshUser(liveUser);
}

void UsersListModel::OnForbitSpeak(const SharedUserPtr &liveUser, bool)
{
	RefreshUser(liveUser);
}

void UsersListModel::OnStreamingStart()
{
	RefreshAllPermits();
}

void UsersListModel::OnStreamingStop(int)
{
	RefreshAllPermits();
}
