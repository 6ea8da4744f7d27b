#pragma once

#include "MediaManagerHost.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <obs.hpp>

#include <string>
#include <vector>

// The media play-lists of one account, without widgets: the lists of every scene as the
// play-list file holds them, and the list of one scene (its rows, play mode and the row
// the scene's media item plays) that the dialog shows and the player bar moves through.
// GUI thread.
class MediaPlayList
{
public:
	// A stored or asked-for mode (MediaPlayMode); any value that is none of the four is
	// PlayModeSingle.
	static MediaPlayMode ModeOf(long long value);
	// The mode a click on the mode button goes to: the next one, PlayModeSingle after
	// PlayModeCircle.
	static MediaPlayMode NextMode(int mode);

	struct Row {
		QString path;
		// Whether the file was there: 1 yes, 0 no (the row cannot play and is skipped),
		// -1 not looked at yet. A stored list's rows are looked at when first asked
		// about, so a long list loads without a look at every file.
		mutable signed char exists = -1;
	};

	// The play-list file at path (empty: none, nothing is loaded or saved).
	void Load(const std::string &path);
	// Writes every scene's list; false when the file could not be written (the one
	// written before is kept then, and the host is told once).
	bool Save();
	const std::string &FilePath() const { return filePath; }
	bool HasFile() const { return data != nullptr; }

	// Shows the scene's list as it was last stored; the play state starts anew.
	void SelectScene(const std::string &scene);
	// Stores the rows and the mode under the scene, for Save.
	void StoreScene();
	const std::string &Scene() const { return scene; }

	int Count() const { return int(rows.size()); }
	const Row &At(int row) const { return rows[size_t(row)]; }
	// Whether the row's file was there when first looked at (and not found gone since).
	bool Exists(int row) const;
	bool Contains(const QString &path) const { return paths.contains(path); }
	int RowOf(const QString &path) const;
	// Adds a row at the end unless its path is empty or listed; whether its file is there
	// is looked at now. False when nothing was added.
	bool Append(const QString &path);
	void Remove(int row);
	// The row dropped on row `to` goes after it when it came from above, before it when it
	// came from below, so it ends at index `to`. False when nothing moves (the same row, a
	// row out of range).
	bool Move(int from, int to);
	void Clear();
	void MarkMissing(int row);

	MediaPlayMode Mode() const { return mode; }
	void SetMode(long long value) { mode = ModeOf(value); }

	// The row the scene's media item plays (or paused at); -1 for none.
	int Current() const { return current; }
	bool IsPlaying() const { return current >= 0 && playing; }
	void SetCurrent(int row, bool isPlaying);
	void SetPlaying(bool isPlaying) { playing = isPlaying; }

	// Whether the row can play now: its file was there and still is. A file gone since is
	// marked missing on the way (and false).
	bool CheckPlayable(int row);
	// The row to play when the current one has ended, by the mode: -1 for none. Rows whose
	// file is found gone now are marked missing and skipped, and added to `missing` (once
	// each: a row known to be missing is not looked at again).
	int Next(std::vector<int> *missing = nullptr);

private:
	OBSDataAutoRelease data;
	std::string filePath;
	// The file at filePath is one whole list this program read or wrote, so a save may
	// keep it as the backup.
	bool fileIsGood = false;
	std::string scene;
	std::vector<Row> rows;
	QSet<QString> paths;
	MediaPlayMode mode = PlayModeSingle;
	int current = -1;
	bool playing = false;
};
