/*
 * Lets a shell script work out an environment in a child bash and copies the chosen variables from
 * its output into this process. The first value of each changed variable is remembered, and the
 * destructor restores it.
 */
#include "LocalRunEnvironment.h"

#include <QProcess>

#include <gtest/gtest.h>

LocalRunEnvironment::LocalRunEnvironment(const QString &state, const QProcessEnvironment &start)
{
	const QString script =
	    qEnvironmentVariable("KORVO_SOURCE_DIR") + "/scripts/local-run-environment.sh";
	QProcess bash;
	bash.setProcessEnvironment(start);
	// With -c, the words after the command become $0 and $1, so paths with spaces need no quoting;
	// env -0 keeps values with line breaks whole.
	bash.start("bash", {"-c", "source \"$0\" && local_run_environment \"$1\" && env -0", script,
			    state});
	EXPECT_TRUE(bash.waitForFinished(10000));
	EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
	for (const QByteArray &entry : bash.readAllStandardOutput().split('\0')) {
		const int equals = entry.indexOf('=');
		// Skips the empty piece after the last zero byte.
		if (equals <= 0)
			continue;
		const QByteArray name = entry.left(equals);
		if (name != "HOME" && !name.startsWith("XDG_") && !name.startsWith("KORVOLIVE_"))
			continue;
		if (!saved.contains(name))
			saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
		qputenv(name, entry.mid(equals + 1));
	}
}

LocalRunEnvironment::~LocalRunEnvironment()
{
	for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
		// A variable that was unset is removed again, not left empty.
		if (it->first)
			qputenv(it.key(), it->second);
		else
			qunsetenv(it.key());
	}
}

QProcessEnvironment LocalRunEnvironment::LoginShell(const QString &home)
{
	QProcessEnvironment start;
	start.insert("PATH", qEnvironmentVariable("PATH"));
	start.insert("HOME", home);
	return start;
}
