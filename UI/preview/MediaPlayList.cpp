/*
 * Holds the rows, current row and play mode of one scene, over a data object with the lists of all
 * scenes. Load reads that object, SelectScene copies one scene out of it, StoreScene copies the
 * rows back and Save writes it. A set of paths mirrors the rows to keep each path unique, so both
 * must change together. The current row is -1 when there is none, and nothing is then playing.
 */
#include "MediaPlayList.h"
#include "MediaPlayListFile.h"

#include <QFileInfo>

// Stored numbers pass through here, so an unknown one becomes the single mode.
MediaPlayMode MediaPlayList::ModeOf(long long value)
{
	switch (value) {
	case PlayModeRepeat:
		return PlayModeRepeat;
	case PlayModeOrder:
		return PlayModeOrder;
	case PlayModeCircle:
		return PlayModeCircle;
	default:
		return PlayModeSingle;
	}
}

// Steps 0, 1, 2, 3 and back to 0; a value outside that range, such as 7 or -1, also gives 0.
MediaPlayMode MediaPlayList::NextMode(int value)
{
	return value >= PlayModeSingle && value < PlayModeCircle ? ModeOf(value + 1)
								 : PlayModeSingle;
}

// With an empty path there is no data: scenes then come up empty, StoreScene does nothing and Save
// reports success.
void MediaPlayList::Load(const std::string &path)
{
	filePath = path;
	data = path.empty() ? nullptr : LoadMediaPlayList(path, &fileIsGood);
	scene.clear();
	Clear();
	mode = PlayModeSingle;
}

bool MediaPlayList::Save()
{
	if (!data)
		return true;
	if (!SaveMediaPlayList(data, filePath, fileIsGood))
		return false;
	// The file now holds what was just written, whatever state it was loaded in. After a failure
	// the flag keeps its value.
	fileIsGood = true;
	return true;
}

// Drops the rows held so far, so StoreScene must come first if they are to be kept. A scene
// without stored data gets an empty list in single mode.
void MediaPlayList::SelectScene(const std::string &name)
{
	scene = name;
	Clear();
	mode = PlayModeSingle;
	OBSDataAutoRelease lists =
	    data && !scene.empty() ? obs_data_get_obj(data, scene.c_str()) : nullptr;
	if (!lists)
		return;
	SetMode(obs_data_get_int(lists, "play_mode"));
	OBSDataArrayAutoRelease stored = obs_data_get_array(lists, "lists");
	const size_t count = obs_data_array_count(stored);
	rows.reserve(count);
	paths.reserve(int(count));
	for (size_t i = 0; i < count; ++i) {
		OBSDataAutoRelease row = obs_data_array_item(stored, i);
		const QString path = QString::fromUtf8(obs_data_get_string(row, "path"));
		// Stored paths a, b, a give the rows a, b: the first occurrence keeps its place.
		if (path.isEmpty() || paths.contains(path))
			continue;
		rows.push_back({path});
		paths.insert(path);
	}
}

// Builds the scene's entry afresh and replaces the old one, so removed rows disappear from it. The
// current row and play state are not stored.
void MediaPlayList::StoreScene()
{
	if (!data || scene.empty())
		return;
	OBSDataArrayAutoRelease stored = obs_data_array_create();
	for (const Row &row : rows) {
		OBSDataAutoRelease entry = obs_data_create();
		obs_data_set_string(entry, "path", row.path.toUtf8().constData());
		obs_data_array_push_back(stored, entry);
	}
	OBSDataAutoRelease lists = obs_data_create();
	obs_data_set_int(lists, "play_mode", mode);
	obs_data_set_array(lists, "lists", stored);
	obs_data_set_obj(data, scene.c_str(), lists);
}

int MediaPlayList::RowOf(const QString &path) const
{
	// The set answers for absent paths without a walk through the rows.
	if (!paths.contains(path))
		return -1;
	for (size_t i = 0; i < rows.size(); ++i) {
		if (rows[i].path == path)
			return int(i);
	}
	return -1;
}

// A path that is not a file is still added, but as missing. Only an empty or repeated path is
// refused.
bool MediaPlayList::Append(const QString &path)
{
	if (path.isEmpty() || paths.contains(path))
		return false;
	rows.push_back({path, static_cast<signed char>(QFileInfo(path).isFile() ? 1 : 0)});
	paths.insert(path);
	return true;
}

bool MediaPlayList::Exists(int row) const
{
	if (row < 0 || row >= Count())
		return false;
	const Row &at = rows[size_t(row)];
	// Below 0 means not looked up yet. The answer is kept in the row, so later calls do not touch
	// the disk.
	if (at.exists < 0)
		at.exists = QFileInfo(at.path).isFile() ? 1 : 0;
	return at.exists == 1;
}

void MediaPlayList::Remove(int row)
{
	if (row < 0 || row >= Count())
		return;
	// Must precede the erase, since the path is read from the row.
	paths.remove(rows[size_t(row)].path);
	rows.erase(rows.begin() + row);
	if (current == row) {
		current = -1;
		playing = false;
	} else if (current > row) {
		// Keeps the same file current: with current 3, removing row 1 makes it 2.
		--current;
	}
}

// The target is the row's index after the move. Moving 0 to 2 turns A B C D into B C A D, and a
// current B goes from 1 to 0. Moving 3 to 1 gives A D B C, and a current B goes from 1 to 2.
bool MediaPlayList::Move(int from, int to)
{
	const int count = Count();
	if (from == to || from < 0 || to < 0 || from >= count || to >= count)
		return false;
	Row moving = rows[size_t(from)];
	rows.erase(rows.begin() + from);
	rows.insert(rows.begin() + to, moving);
	if (current == from)
		current = to;
	else if (from < current && current <= to)
		--current;
	else if (to <= current && current < from)
		++current;
	return true;
}

void MediaPlayList::Clear()
{
	rows.clear();
	paths.clear();
	current = -1;
	playing = false;
}

void MediaPlayList::MarkMissing(int row)
{
	if (row >= 0 && row < Count())
		rows[size_t(row)].exists = 0;
}

void MediaPlayList::SetCurrent(int row, bool isPlaying)
{
	current = row >= 0 && row < Count() ? row : -1;
	playing = current >= 0 && isPlaying;
}

// Looks at the disk again even if the row was known to exist, and records a loss. A row already
// marked missing is refused without another look.
bool MediaPlayList::CheckPlayable(int row)
{
	if (!Exists(row))
		return false;
	if (QFileInfo(rows[size_t(row)].path).isFile())
		return true;
	MarkMissing(row);
	return false;
}

// Only picks a row; the caller makes it current. With four rows and current 2, order mode tries
// row 3 alone, while circle mode tries 3, 0, 1 and then 2. Rows found gone on the way are added to
// missing, and -1 means there is nothing to play.
int MediaPlayList::Next(std::vector<int> *missing)
{
	if (current < 0 || (mode != PlayModeOrder && mode != PlayModeCircle))
		return -1;
	const int count = Count();
	// Order: the rows after the current one. Circle: one pass round the list, the
	// current row last.
	const int steps = mode == PlayModeOrder ? count - 1 - current : count;
	for (int step = 1; step <= steps; ++step) {
		const int row = (current + step) % count;
		// A row known to be missing is passed quietly; one found missing now is news.
		if (rows[size_t(row)].exists == 0)
			continue;
		if (CheckPlayable(row))
			return row;
		if (missing)
			missing->push_back(row);
	}
	return -1;
}
