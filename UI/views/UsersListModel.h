#pragma once

#include "PermitState.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include "EngineMetaTypes.h"

#include <enginekit/LiveEngineUser.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QMovie;

Q_DECLARE_METATYPE(PermitState)

// The room's participants as the participant list shows them: one row per user, in the
// engine's order (LiveEngineUser::operator>), each with the host's connect controls
// (PermitState) and, while any row shows it, the connecting animation's frame. It follows
// the room through the hub's events, re-reads a user's record on each of its events and
// tells the views about exactly the rows that changed.
//
// While the list is small every add and removal goes in at once. In a large room they
// are gathered and put in by one merge a little later (a layout change), so a burst of
// arrivals costs a sort of the newcomers and a pass over the rows per batch instead of a
// pass per user, and no batch holds the GUI thread long. GUI thread.
class UsersListModel : public QAbstractListModel
{
	Q_OBJECT

public:
	enum Roles {
		// The user record (SharedUserPtr).
		UserRole = Qt::UserRole,
		// The row's connect controls (PermitState).
		PermitRole = Qt::UserRole + 2,
		// The connecting animation's frame (QPixmap) for a row that shows it.
		ConnectingFrameRole = Qt::UserRole + 3,
	};

	// Below this many rows every change goes in at once.
	static constexpr int directRowLimit = 1000;

	explicit UsersListModel(QObject *parent = nullptr);
	~UsersListModel() override;

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;

	SharedUserPtr UserAt(int row) const;
	PermitState PermitAt(int row) const;
	// The user's row, after what waits to go in has gone in; -1 when not listed.
	int RowOfUser(const SharedUserPtr &user);
	bool IsListed(const SharedUserPtr &user) const;
	// Adds and removals that wait for the next batch.
	int PendingChanges() const { return int(pending.size()) + leavingRows; }
	// Puts in what waits, now.
	void Flush();

	// After a click on the user's connect button: the animation stands in its place until
	// the user's state changes.
	void ShowConnecting(const SharedUserPtr &user);
	QPixmap ConnectingFrame() const;
	// True while the animation exists (only while a row shows it).
	bool HasConnectingAnimation() const { return !connectingMovie.isNull(); }

	void AddUser(const SharedUserPtr &user);
	void RemoveUser(const SharedUserPtr &user);
	// Re-reads the user's record: the row's controls, its place in the order.
	void RefreshUser(const SharedUserPtr &user);

public slots:
	// Hub events.
	void OnClientLogin();
	void OnAddLiveUser(const SharedUserPtr &liveUser);
	void OnRemoveLiveUser(const SharedUserPtr &liveUser);
	void OnConnectStatusChanged(const SharedUserPtr &liveUser, int status);
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);
	void OnRemoteMasterAccess(const SharedUserPtr &liveUser, int level);
	void OnRemoteDrawAccess(const SharedUserPtr &liveUser, int level);
	void OnNicknameChanged(const SharedUserPtr &liveUser, const QString &nickName);
	void OnForbitSpeak(const SharedUserPtr &liveUser, bool forbit);
	// The engine starts or stops streaming: the connect controls show only while it does.
	void OnStreamingStart();
	void OnStreamingStop(int code);

private:
	struct Row {
		SharedUserPtr user;
		PermitState permit;
		// Place in rows; -1 while it waits to go in.
		int index = -1;
		// Removed while the list was large: goes at the next batch.
		bool leaving = false;
	};
	// What decides a row's place in the order, as it was when the row was last placed: the
	// record's group and the first bytes of its nickname. Rows whose keys differ are
	// ordered by them alone; only rows alike in these go to their records.
	struct SortKey {
		static constexpr size_t nickBytes = 24;
		int group = 0;
		unsigned char nick[nickBytes] = {};
	};
	// A row with its sort key and its user's record at hand: the order is worked out over
	// the slots, mostly without a visit to a row or a record.
	struct Slot {
		SortKey key;
		const LiveEngineUser *user = nullptr;
		std::unique_ptr<Row> row;
	};
	using Slots = std::vector<Slot>;
	// The rows in blocks: a large list grows by blocks, never by moving into a vector
	// twice its size, new memory mapped page by page at once.
	using RowSlots = std::deque<Slot>;

	static SortKey KeyOf(const LiveEngineUser &user);
	static bool Before(const Slot &a, const Slot &b);
	bool Direct() const;
	// How many newcomers the next batch takes.
	size_t BatchSize() const;
	void ScheduleFlush();
	void InsertAt(Slot slot);
	void Renumber(int from, int to);
	// Where the user belongs among the rows, by the engine's order; the row at skip is
	// left out.
	int SortedPlace(const Slot &slot, int skip) const;
	bool InOrder(int index) const;
	// Merges the newcomers (sorted) into the rows; rows that leave go to departed.
	void Merge(Slots &newcomers, Slots &departed);
	void MoveToPlace(Row *row);
	void UpdatePermit(Row &row);
	void RefreshAllPermits();
	// Files the row among those that show the animation, or takes it out.
	void TrackAnimation(Row *row);
	void UpdateConnectingAnimation();
	void OnConnectingFrame();

	RowSlots rows;
	Slots pending;
	// The newcomers of a batch; kept, with its room, for the next.
	Slots batchSlots;
	int leavingRows = 0;
	// Listed users (shown or waiting) by unique id.
	std::unordered_map<std::string, Row *> byId;
	// Shown rows whose connect controls show the animation.
	std::unordered_set<Row *> animating;
	QTimer flushTimer;
	QElapsedTimer sinceFlush;
	QPointer<QMovie> connectingMovie;
};
