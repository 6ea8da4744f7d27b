/*
 * Swaps two XDG variables for folders inside one temporary directory and puts the old values back
 * on destruction, so overlapping objects must end in reverse order.
 */
#include "ScopedXdgRoots.h"

#include <QDir>
#include <QFile>

ScopedXdgRoots::ScopedXdgRoots()
	: oldConfig(qgetenv("XDG_CONFIG_HOME")),
	  oldData(qgetenv("XDG_DATA_HOME")),
	  hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
	  hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
	QDir().mkpath(configRoot());
	QDir().mkpath(dataRoot());
	qputenv("XDG_CONFIG_HOME", configRoot().toUtf8());
	qputenv("XDG_DATA_HOME", dataRoot().toUtf8());
}

ScopedXdgRoots::~ScopedXdgRoots()
{
	// Unset and empty variables both read as an empty array; the flag tells which of the two to
	// restore.
	if (hadConfig)
		qputenv("XDG_CONFIG_HOME", oldConfig);
	else
		qunsetenv("XDG_CONFIG_HOME");
	if (hadData)
		qputenv("XDG_DATA_HOME", oldData);
	else
		qunsetenv("XDG_DATA_HOME");
}

QString ScopedXdgRoots::configRoot() const
{
	return dir.path() + "/config";
}

QString ScopedXdgRoots::dataRoot() const
{
	return dir.path() + "/data";
}

QString ScopedXdgRoots::configFile(const QString &relative) const
{
	return configRoot() + "/korvolive-studio/" + relative;
}

void ScopedXdgRoots::WriteEnglishGlobalIni() const
{
	// QFile creates no parent folders, so the program's folder must exist before the open.
	QDir().mkpath(configFile(""));
	QFile config(configFile("global.ini"));
	if (config.open(QIODevice::WriteOnly))
		config.write("[General]\nLanguage=en-US\n");
}
