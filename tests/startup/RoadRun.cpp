/*
 * Starts this same test executable again as a child with "--road-child" and follows it through the
 * lines it prints. A RoadUser lends the child its temporary folders by way of environment
 * variables, so it must outlive the runs that use it. The child's output is gathered by WaitFor,
 * Finish and KillHard; Saw and Steps search what those have read so far and don't wait for more.
 */
#include "RoadRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <csignal>

RoadUser::RoadUser()
{
	for (const char *folder : {"config/korvolive-studio", "data", "cache", "runtime", "home"})
		QDir().mkpath(root.filePath(folder));
	// The XDG base directory specification wants the runtime folder open to its owner alone
	// (0700).
	QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner |
							      QFile::ExeOwner);
}

QString RoadUser::ConfigFile(const QString &relative) const
{
	return root.filePath("config/korvolive-studio/" + relative);
}

void RoadUser::WriteGlobalIni(const QByteArray &text) const
{
	QFile file(ConfigFile("global.ini"));
	if (file.open(QIODevice::WriteOnly))
		file.write(text);
}

QByteArray RoadUser::GlobalIni() const
{
	QFile file(ConfigFile("global.ini"));
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QProcessEnvironment RoadUser::Environment() const
{
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert("XDG_CONFIG_HOME", root.filePath("config"));
	env.insert("XDG_DATA_HOME", root.filePath("data"));
	env.insert("XDG_CACHE_HOME", root.filePath("cache"));
	env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
	env.insert("HOME", Home());
	env.insert("LANGUAGE", "en_US");
	return env;
}

RoadRun::RoadRun(const RoadUser &user, const QStringList &arguments, const QString &actions,
		 const QStringList &environment)
{
	QProcessEnvironment env = user.Environment();
	env.insert("KORVO_ROAD_ACTIONS", actions);
	for (const QString &entry : environment) {
		// The split is at the first "=", so "ASAN_OPTIONS=detect_leaks=1" sets ASAN_OPTIONS to
		// "detect_leaks=1"; an entry without a name or without "=" is skipped.
		const int equals = entry.indexOf('=');
		if (equals > 0)
			env.insert(entry.left(equals), entry.mid(equals + 1));
	}
	process.setProcessEnvironment(env);
	process.setProcessChannelMode(QProcess::MergedChannels);
	process.start(QCoreApplication::applicationFilePath(),
		      QStringList{"--road-child"} + arguments);
}

RoadRun::~RoadRun()
{
	if (process.state() != QProcess::NotRunning)
		KillHard();
}

void RoadRun::Read()
{
	output += QString::fromUtf8(process.readAll());
}

QStringList RoadRun::Steps() const
{
	QStringList steps;
	for (const QString &line : output.split('\n'))
		if (line.startsWith("road: "))
			steps << line.mid(6);
	return steps;
}

bool RoadRun::Saw(const QString &text) const
{
	for (const QString &step : Steps())
		if (step.startsWith(text))
			return true;
	return false;
}

QString RoadRun::WaitFor(const QString &text, int timeoutMs)
{
	QElapsedTimer clock;
	clock.start();
	while (clock.elapsed() < timeoutMs) {
		// Read comes before the state check, so the last lines of a run that has just ended are
		// still searched. The search covers the whole output, so a step seen earlier is returned
		// at once.
		Read();
		for (const QString &step : Steps())
			if (step.startsWith(text))
				return step;
		if (process.state() == QProcess::NotRunning)
			return QString();
		process.waitForReadyRead(100);
	}
	return QString();
}

int RoadRun::Finish(int timeoutMs)
{
	if (!process.waitForFinished(timeoutMs)) {
		KillHard();
		Read();
		return -1000;
	}
	Read();
	// An exit status is one byte, so negative codes arrive as 128 to 255 and are turned back: 255
	// becomes -1, while 3 stays 3.
	return process.exitCode() > 127 ? process.exitCode() - 256 : process.exitCode();
}

void RoadRun::KillHard()
{
	// A run that has ended has no id (0): kill(0) would end this test's whole group.
	const pid_t pid = pid_t(process.processId());
	if (pid > 0)
		::kill(pid, SIGKILL);
	// The wait lets QProcess notice the end, so that the Read after it collects what the child
	// printed last.
	process.waitForFinished(10000);
	Read();
}
