#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder "<tmp>/run/bin" as the working directory for the life of the object,
// so "../../data/..." from it lies inside the temporary folder; the old one comes back.
class WorkingFolder
{
public:
	WorkingFolder();
	~WorkingFolder();

	// Writes "<tmp>/data/glowskin/graphics/face_beautification_v2.bundle".
	void PutBundle(const QByteArray &bytes) const;
	QString Root() const { return dir.path(); }

private:
	QTemporaryDir dir;
	QByteArray oldFolder;
};
