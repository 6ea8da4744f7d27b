#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at fresh temporary folders for the life of
// the object, so a test sees the program's folders as on a first start.
class ScopedXdgRoots {
public:
	ScopedXdgRoots();
	~ScopedXdgRoots();

	QString configRoot() const;
	QString dataRoot() const;
	// <config root>/korvolive-studio/<relative>
	QString configFile(const QString &relative) const;
	// A global.ini that asks for the English texts, as a host's first start in English
	// leaves it.
	void WriteEnglishGlobalIni() const;

private:
	QTemporaryDir dir;
	QByteArray oldConfig;
	QByteArray oldData;
	bool hadConfig;
	bool hadData;
};
