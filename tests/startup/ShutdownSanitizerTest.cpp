#include "LocalService.h"
#include "RoadRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// The program's shutdown, run under AddressSanitizer's allocator with leak detection: its
// runtime is preloaded into the program as it is built (no second build), with freed
// memory filled and held back, so that a call into a released object crashes instead of
// passing unnoticed, and with the leak check at exit. Five ways to end: closing while live
// (after every dialog of the window), closing with a dialog open, closing the sign-in
// while it is on its way, closing while the room's link is being made again, and closing
// while the microphone's speech filter hears it.

namespace
{

const QByteArray currentVersionIni = "[General]\nLanguage=en-US\nVersion=4.3.1\n";

// The process-wide services as the log tells of them, in the order they must come.
const char *const serviceLines[] = {
    "[services]: event hub created",	 "[services]: engine created",
    "[services]: room client created",	 "[services]: room client released",
    "[services]: engine released",	 "[services]: event hub released",
};

struct Scenario {
	const char *name;
	QStringList arguments;
	const char *actions;
	// The road's step that comes last before the program ends.
	const char *lastStep;
	// Runs when the road reports `trigger`, if any.
	const char *trigger;
	std::function<void(const LocalService &)> onTrigger;
};

class ShutdownSanitizerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
		service.Reset();
		runtime = qEnvironmentVariable("KORVO_ASAN_RUNTIME");
		ASSERT_FALSE(runtime.isEmpty()) << "no AddressSanitizer runtime to preload";
	}

	// The sanitizer's settings for a run: leaks checked at exit (the libraries' own,
	// listed in the suppressions, aside), freed memory filled and kept out of reuse.
	QStringList SanitizerEnvironment() const
	{
		const QString suppressions =
		    qEnvironmentVariable("KORVO_SOURCE_DIR") + "/tests/startup/lsan-suppressions.txt";
		return {"LD_PRELOAD=" + runtime,
			"ASAN_OPTIONS=detect_leaks=1:max_free_fill_size=1048576:"
			"quarantine_size_mb=64:alloc_dealloc_mismatch=0:detect_odr_violation=0:"
			"allocator_may_return_null=1:print_suppressions=0",
			// Leaks are judged from the report (SanitizerReport), not the exit code.
			"LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0:exitcode=0"};
	}

	// The sanitizer's own report, when the run has one. Of a leak report only the leaks
	// that name a function where they were made count: the C runtime's records of a
	// module unloaded before the check name none.
	static QString SanitizerReport(const QString &output)
	{
		const int start = output.indexOf(QRegularExpression("==\\d+==ERROR: "));
		if (start < 0)
			return QString();
		const QString report = output.mid(start);
		if (!report.contains("ERROR: LeakSanitizer"))
			return report.left(6000);
		QStringList counted;
		const QStringList blocks = report.split(QRegularExpression("\n(?=(Direct|Indirect) leak)"));
		for (const QString &block : blocks.mid(1)) {
			const QString leak = block.section("\n\n", 0, 0);
			for (const QString &frame : leak.split('\n').mid(2)) {
				if (frame.contains(QRegularExpression("^\\s*#\\d+ 0x[0-9a-f]+ in "))) {
					counted << leak;
					break;
				}
			}
		}
		return counted.join("\n\n").left(6000);
	}

	void Run(const Scenario &scenario)
	{
		SCOPED_TRACE(scenario.name);
		RoadUser user;
		user.WriteGlobalIni(currentVersionIni);
		// The recording goes where a desktop user's videos are.
		QDir().mkpath(user.Home() + "/Videos");
		RoadRun run(user, scenario.arguments, scenario.actions, SanitizerEnvironment());
		if (scenario.trigger) {
			ASSERT_FALSE(run.WaitFor(scenario.trigger, 90000).isEmpty())
			    << run.Output().toStdString();
			scenario.onTrigger(service);
		}
		EXPECT_FALSE(run.WaitFor(scenario.lastStep, 90000).isEmpty())
		    << run.Output().toStdString();
		const int code = run.Finish(120000);
		const QString output = run.Output();
		const QString report = SanitizerReport(output);
		EXPECT_TRUE(report.isEmpty()) << report.toStdString();
		EXPECT_EQ(code, 0) << output.toStdString();

		// Released once each, in the reverse order of their making, and never asked for
		// afterwards.
		int last = -1;
		for (const char *line : serviceLines) {
			EXPECT_EQ(output.count(line), 1) << line;
			const int at = output.indexOf(line);
			EXPECT_GT(at, last) << line;
			last = at;
		}
		EXPECT_FALSE(output.contains("after its release")) << output.toStdString();
		EXPECT_FALSE(output.contains("[hub]:")) << output.toStdString();
	}

	LocalService service;
	QString runtime;
};

} // namespace

TEST_F(ShutdownSanitizerTest, ClosingWhileLiveAfterEveryDialog)
{
	Run({"live", {"korvolive://100001&alone-t"}, "main=live", "scenario live", nullptr, {}});
}

TEST_F(ShutdownSanitizerTest, ClosingWithADialogOpen)
{
	Run({"dialog", {"korvolive://100001&alone-t"}, "main=dialog", "dialog play-list", nullptr,
	     {}});
}

TEST_F(ShutdownSanitizerTest, ClosingTheSignInWhileItIsPending)
{
	// The service answers the sign-in only after the dialog has gone.
	service.AddRule(QJsonObject{{"path", "/live/client/teacher_login.json"},
				    {"delay_ms", 3000}});
	Run({"pending", {}, "login=pending", "sign-in closed", nullptr, {}});
}

// The caption channel: the room's end takes the speech filter off the microphone while its
// sound flows, and its recogniser's thread ends with it.
TEST_F(ShutdownSanitizerTest, ClosingWhileTheSpeechFilterHears)
{
	Run({"captions", {"korvolive://100004&agora-t"}, "main=captions", "scenario captions heard", nullptr,
	     {}});
}

TEST_F(ShutdownSanitizerTest, ClosingDuringAReconnect)
{
	Run({"reconnect",
	     {"korvolive://100001&alone-t"},
	     "main=reconnect",
	     "scenario reconnecting",
	     "scenario reconnect",
	     [](const LocalService &service) {
		     // Once the window's room link stands, it is cut.
		     QElapsedTimer clock;
		     clock.start();
		     while (service.Admin("GET", "/admin/room/clients").toArray().isEmpty() &&
			    clock.elapsed() < 30000)
			     QThread::msleep(50);
		     service.Admin("POST", "/admin/room/drop", QJsonObject{{"how", "cut"}});
	     }});
}
