#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The folders of one user of the program: configuration, program data, cache, runtime
// and home (whose Downloads folder receives update packages). Runs that share one see
// each other's lock, global.ini and sources.
class RoadUser
{
public:
	RoadUser();

	QString ConfigFile(const QString &relative) const;
	QString Home() const { return root.filePath("home"); }
	// Writes global.ini before a run.
	void WriteGlobalIni(const QByteArray &text) const;
	QByteArray GlobalIni() const;
	QProcessEnvironment Environment() const;

private:
	QTemporaryDir root;
};

// One run of the program's start-up road in a child process of this test (the program's
// own run_program, played by the road driver), with the given arguments and driver
// actions ("window=action,...").
class RoadRun
{
public:
	// environment: "NAME=value" entries added to the user's.
	RoadRun(const RoadUser &user, const QStringList &arguments, const QString &actions,
		const QStringList &environment = QStringList());
	~RoadRun();

	// Waits for a "road: " line that starts with text; returns it (without "road: "), or
	// an empty string when none came in time or the run ended without it.
	QString WaitFor(const QString &text, int timeoutMs = 30000);
	// True when a "road: " line so far starts with text.
	bool Saw(const QString &text) const;
	QStringList Steps() const;
	// Waits for the end of the run: its exit code, or -1000 when it had to be killed.
	int Finish(int timeoutMs = 30000);
	void KillHard();
	qint64 Pid() const { return process.processId(); }
	// Everything the run printed: the road's steps and the program's log.
	QString Output() const { return output; }

private:
	void Read();

	QProcess process;
	QString output;
};
