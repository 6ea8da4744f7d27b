#include "MediaPlayListFile.h"
#include "DocumentPageFiles.h"
#include "OBSApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <enginekit/EnginePaths.h>

#include <util/platform.h>

#include <unistd.h>

namespace
{

obs_data_t *ParseFile(const std::string &path)
{
	if (!os_file_exists(path.c_str()))
		return nullptr;
	return obs_data_create_from_json_file(path.c_str());
}

// The old file becomes the backup without a moment in which either name is missing: a
// second name for it is made beside the backup and renamed over it.
void KeepBackup(const std::string &path)
{
	const std::string backup = path + ".bak";
	const std::string next = backup + ".new";
	unlink(next.c_str());
	bool made = link(path.c_str(), next.c_str()) == 0 ||
		    QFile::copy(QString::fromStdString(path), QString::fromStdString(next));
	if (!made || rename(next.c_str(), backup.c_str()) != 0) {
		blog(LOG_WARNING, "[source]:Could not keep %s as the media play-list's backup",
		     path.c_str());
		unlink(next.c_str());
	}
}

} // namespace

std::string MediaPlayListPath(const std::string &account)
{
	const std::string name = SafeFileName(account);
	if (name.empty())
		return std::string();
	char relative[512];
	if (snprintf(relative, sizeof(relative), "%s/%s.json", "korvolive-studio/medias",
		     name.c_str()) < 1)
		return std::string();
	char path[512];
	if (GetConfigPath(path, sizeof(path), relative) < 1)
		return std::string();
	return path;
}

obs_data_t *LoadMediaPlayList(const std::string &path, bool *wholeFile)
{
	if (wholeFile)
		*wholeFile = false;
	if (path.empty())
		return nullptr;
	const bool present = os_file_exists(path.c_str());
	if (obs_data_t *data = present ? ParseFile(path) : nullptr) {
		if (wholeFile)
			*wholeFile = true;
		return data;
	}
	if (present)
		blog(LOG_ERROR, "[source]:Failed to load media json '%s'", path.c_str());
	// A list left beside the file by a save: the newer one only when the file is missing
	// (a damaged file may come from that very list).
	for (const char *suffix : {".tmp", ".bak"}) {
		if (present && std::string(suffix) == ".tmp")
			continue;
		const std::string other = path + suffix;
		if (obs_data_t *data = ParseFile(other)) {
			blog(LOG_WARNING, "[source]:Media play-list '%s' taken from '%s'",
			     path.c_str(), other.c_str());
			return data;
		}
	}
	return obs_data_create();
}

bool SaveMediaPlayList(obs_data_t *data, const std::string &path, bool keepBackup, QString *error)
{
	if (!data || path.empty())
		return false;
	const QString file = QString::fromStdString(path);
	const QString folder = QFileInfo(file).path();
	QDir().mkpath(folder);
	const char *json = obs_data_get_json(data);
	const QByteArray bytes(json ? json : "{}");

	if (keepBackup && os_file_exists(path.c_str()))
		KeepBackup(path);
	QSaveFile out(file);
	bool written =
	    out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
	if (written) {
		// An older version's temporary file would be read in place of a missing file.
		QFile::remove(file + ".tmp");
		return true;
	}
	QString reason = out.errorString();
	QStorageInfo volume(folder);
	if (volume.isValid() && volume.bytesAvailable() < bytes.size() + 4096)
		reason = QTStr("Basic.MsgBox.DiskFull");
	blog(LOG_ERROR, "[source]:Could not save media data to %s: %s", path.c_str(),
	     out.errorString().toUtf8().constData());
	if (error)
		*error = reason;
	return false;
}
