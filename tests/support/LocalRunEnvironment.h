#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>

// The environment of a local run (scripts/run.sh) for this process while it lives: the
// script's function run by bash in the given environment, its HOME, XDG_* and KORVOLIVE_*
// variables taken over here and put back as they were at the end.
class LocalRunEnvironment
{
public:
	LocalRunEnvironment(const QString &state, const QProcessEnvironment &start);
	~LocalRunEnvironment();

	// A login shell's environment with the given HOME, and PATH.
	static QProcessEnvironment LoginShell(const QString &home);

private:
	QMap<QByteArray, QPair<bool, QByteArray>> saved;
};
