/*
 * Locates the program's data files and the user's own folders, and empties folders below the
 * configuration folder. For a user folder, UserHomeFolder settles the home first, XdgUserFolder
 * then looks the key up in user-dirs.dirs, and UserFolder falls back to a fixed name below that
 * home. The user folder paths are returned without checking that they exist or creating them.
 */
#include "DataFiles.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <enginekit/EnginePaths.h>

#include <util/platform.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

bool GetDataFilePath(const char *name, std::string &path)
{
	static const char *const roots[] = {"data/korvolive-studio/",
					    "../../data/korvolive-studio/"};
	for (const char *root : roots) {
		path = std::string(root) + name;
		printf("Attempted path: %s\n", path.c_str());
		if (os_file_exists(path.c_str()))
			return true;
	}
	return false;
}

bool IsReadableRegularFile(const char *path)
{
	struct stat info;
	// stat follows symbolic links, so a link to a readable regular file passes, while a folder, a
	// pipe or a dangling link does not.
	return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0;
}

void DeleteFilesInFolder(const char *folder)
{
	char path[512];
	if (GetConfigPath(path, sizeof(path), folder) <= 0)
		return;

	os_dir_t *dir = os_opendir(path);
	if (!dir)
		return;
	while (os_dirent *entry = os_readdir(dir)) {
		// The dot test also skips the "." and ".." entries.
		if (entry->directory || entry->d_name[0] == '.')
			continue;
		std::string file = std::string(path) + "/" + entry->d_name;
		os_unlink(file.c_str());
	}
	os_closedir(dir);
}

namespace
{

QString AbsoluteFromEnvironment(const char *name)
{
	const QString value = QString::fromLocal8Bit(qgetenv(name));
	// An unset, empty or relative value gives an empty string, which the callers take as not set.
	// An absolute one is tidied: "/srv/me/" becomes "/srv/me".
	return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// A folder of user-dirs.dirs, such as XDG_VIDEOS_DIR: "$HOME/<folder>" or an absolute
// path, in double quotes. Empty when the file does not name it.
QString XdgUserFolder(const QString &home, const QLatin1String &key)
{
	QString config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
	if (config.isEmpty())
		config = home + "/.config";
	QFile file(config + "/user-dirs.dirs");
	if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
		return QString();
	QTextStream lines(&file);
	lines.setCodec("UTF-8");
	// With the equals sign in the prefix, a longer key that merely begins with this one does not
	// match, and neither does a line commented out with "#".
	const QString prefix = QString(key) + '=';
	QString folder;
	while (!lines.atEnd()) {
		const QString line = lines.readLine().trimmed();
		if (!line.startsWith(prefix))
			continue;
		QString value = line.mid(prefix.size());
		// The size test rejects a lone quote, which would otherwise count as both the opening and
		// the closing one.
		if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
			continue;
		value = value.mid(1, value.size() - 2);
		// Only "$HOME" as a whole path component is expanded, so "$HOMEWORK" is not. With the home
		// "/home/me", "$HOME/Movies" loses its first five characters and becomes
		// "/home/me/Movies".
		if (value == QLatin1String("$HOME") || value.startsWith(QLatin1String("$HOME/")))
			value = home + value.mid(5);
		// The loop goes on after a match, so the last usable line wins; a later relative value
		// leaves the earlier folder in place.
		if (QDir::isAbsolutePath(value))
			folder = QDir::cleanPath(value);
	}
	return folder;
}

// The user's folder that user-dirs.dirs names by key, else the named one in the user's
// own home.
QString UserFolder(const QLatin1String &key, const QString &inHome)
{
	const QString home = UserHomeFolder();
	const QString folder = XdgUserFolder(home, key);
	return folder.isEmpty() ? home + "/" + inHome : folder;
}

} // namespace

QString UserHomeFolder()
{
	const QString user = AbsoluteFromEnvironment("KORVOLIVE_USER_HOME");
	return user.isEmpty() ? QDir::homePath() : user;
}

std::string GetDefaultVideoSavePath()
{
	return UserFolder(QLatin1String("XDG_VIDEOS_DIR"), "Videos").toStdString();
}

QString UserDownloadFolder()
{
	return UserFolder(QLatin1String("XDG_DOWNLOAD_DIR"), "Downloads");
}
