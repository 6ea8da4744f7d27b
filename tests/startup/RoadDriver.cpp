/*
 * Plays the user from inside the program's own process. A 20 ms timer goes over the visible
 * top-level windows and answers each new one once, as KORVO_ROAD_ACTIONS says or with a default,
 * and what it sees is printed to standard output as lines beginning with "road:". An update window
 * stays watched after its answer, and once the main window's answer has created a
 * ShutdownScenario, windows of no type known here go to it.
 */
#include "RoadDriver.h"
#include "BasicLogin.h"
#include "BasicMsgBox.h"
#include "BasicSoftwareUpdate.h"
#include "BasicUserAgreementDialog.h"
#include "OBSApp.h"
#include "BasicLiveHelper.h"
#include "RoomClient.h"
#include "ShutdownScenario.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>

#include <util/config-file.h>
#include <util/profiler.h>

#include <cstdio>

namespace
{

void PressOk(QWidget *window)
{
	if (auto *box = window->findChild<QDialogButtonBox *>("buttonBox"))
		box->button(QDialogButtonBox::Ok)->click();
}

// The calls libobs's profiler holds, over all its roots.
unsigned long long ProfiledCalls()
{
	profiler_snapshot_t *snapshot = profile_snapshot_create();
	unsigned long long calls = 0;
	profiler_snapshot_enumerate_roots(
	    snapshot,
	    [](void *context, profiler_snapshot_entry_t *entry) {
		    *static_cast<unsigned long long *>(context) +=
			profiler_snapshot_entry_overall_count(entry);
		    return true;
	    },
	    &calls);
	profile_snapshot_free(snapshot);
	return calls;
}

} // namespace

RoadDriver::RoadDriver(QObject *parent) : QObject(parent), poll(new QTimer(this))
{
	// A value such as "update=giveup,login=signin" gives two actions. The split is at the first
	// equals sign, and an entry without one or without a name before it is dropped.
	for (const QString &pair : qEnvironmentVariable("KORVO_ROAD_ACTIONS").split(',')) {
		const int equals = pair.indexOf('=');
		if (equals > 0)
			actions.insert(pair.left(equals), pair.mid(equals + 1));
	}
	// QDesktopServices now calls Open for these two schemes, so links the program opens through it
	// are reported and start no browser.
	QDesktopServices::setUrlHandler("file", this, "Open");
	QDesktopServices::setUrlHandler("https", this, "Open");
	connect(poll, &QTimer::timeout, this, &RoadDriver::Poll);
	poll->start(20);
}

void RoadDriver::InstallOnStart()
{
	new RoadDriver(QCoreApplication::instance());
}

void RoadDriver::Open(const QUrl &url)
{
	Report("open " + url.toString());
}

void RoadDriver::Report(const QString &line)
{
	std::printf("road: %s\n", line.toUtf8().constData());
	// Standard output to a pipe is buffered in blocks; without the flush a reader would wait for
	// the line, and a crash would lose it.
	std::fflush(stdout);
}

QString RoadDriver::Action(const QString &window, const QString &fallback) const
{
	return actions.value(window, fallback);
}

void RoadDriver::Poll()
{
	if (update)
		WatchUpdate(update);
	// Answering one window may delete others of the list: each is looked at only while
	// it still exists.
	QList<QPointer<QWidget>> windows;
	for (QWidget *window : QApplication::topLevelWidgets())
		windows << window;
	for (QWidget *window : windows) {
		if (!window || !window->isVisible() || answered.contains(window))
			continue;
		// Marked before the answer, which may delete the window. The mark goes when the window is
		// destroyed, as a later window could get the same address and would be skipped.
		answered.insert(window);
		connect(window, &QObject::destroyed, this, [this, window] { answered.remove(window); });
		Answer(window);
	}
}

void RoadDriver::Answer(QWidget *window)
{
	if (auto *agreement = qobject_cast<BasicUserAgreementDialog *>(window)) {
		Report("agreement shown");
		const char *button = Action("agreement", "agree") == "agree" ? "Ok" : "Cancel";
		agreement->findChild<QPushButton *>(button)->click();
	} else if (qobject_cast<BasicSoftwareUpdate *>(window)) {
		Report("update offered " + window->findChild<QTextEdit *>("versionText")->toPlainText().split('\n').first());
		update = window;
		const QString action = Action("update", "later");
		// Any action but "later" presses the update button; "giveup" is then cancelled by
		// WatchUpdate on page 2.
		const char *button = action == "later" ? "updateLaterButton" : "updateButton";
		window->findChild<QPushButton *>(button)->click();
	} else if (auto *box = qobject_cast<BasicMsgBox *>(window)) {
		Report("message " + box->findChild<QLabel *>("label")->text());
		PressOk(box);
	} else if (auto *login = qobject_cast<BasicLogin *>(window)) {
		Report("sign-in dialog");
		const QString message = login->findChild<QAbstractButton *>("errorButton")->text();
		if (!message.isEmpty())
			Report("sign-in message " + message);
		const QString action = Action("login", "cancel");
		if (action == "pending") {
			SignInAndLeave(login);
		} else if (action == "signin") {
			TypeSignIn(login);
			Report("sign-in sent");
		} else {
			login->close();
		}
	} else if (window == App()->GetMainWindow()) {
		const QVariant modeClass = window->property("modeClass");
		const char *appId =
		    config_get_string(App()->GetGlobalConfig(), "URL", "ClientAppId");
		Report(QString("main window %1 scene %2 channel %3 appId %4")
			   .arg(modeClass.isValid() ? modeClass.toString()
						    : window->metaObject()->className())
			   .arg(RoomClient::LiveScene())
			   .arg(QString::fromStdString(RoomClient::Login().account))
			   .arg(appId ? appId : ""));
		const QString main = Action("main", "close");
		if (main == "close") {
			// Closes from the event loop, after this answer has returned. The window is the
			// timer's context, so nothing runs if it is destroyed first.
			QTimer::singleShot(100, window, &QWidget::close);
		} else if (main == "profile") {
			// What the profiler holds now and two seconds (some 60 frames) later.
			const unsigned long long before = ProfiledCalls();
			QTimer::singleShot(2000, window, [this, window, before] {
				Report(QString("profiled calls %1 then %2")
					   .arg(before)
					   .arg(ProfiledCalls()));
				window->close();
			});
		} else if (main != "hold") {
			// Any other word is handed on to the scenario. Windows answered before this point are
			// not offered to it again, because they are already marked.
			scenario = new ShutdownScenario(qobject_cast<BasicLiveHelper *>(window), main,
							this);
		}
	} else if (scenario) {
		scenario->Answer(window);
	}
}

void RoadDriver::TypeSignIn(QWidget *login)
{
	// The widgets are found by object name and used unchecked: renaming one in the dialog breaks
	// this.
	QTest::keyClicks(login->findChild<QComboBox *>("channelEdit")->lineEdit(), "100001");
	QTest::keyClicks(login->findChild<QLineEdit *>("passwdEdit"), "alone-t");
	QTest::mouseClick(login->findChild<QPushButton *>("loginButton"), Qt::LeftButton);
}

void RoadDriver::SignInAndLeave(QWidget *login)
{
	TypeSignIn(login);
	Report("sign-in pending");
	// The test holds the service's answer back: the dialog closes while it is awaited.
	QTimer::singleShot(300, login, [this, login] {
		Report("sign-in closed");
		login->close();
	});
}

void RoadDriver::WatchUpdate(QWidget *window)
{
	const int page = window->findChild<QStackedWidget *>("stackedWidget")->currentIndex();
	// The cancel sits inside the page change, so it is clicked on reaching page 2 and not on every
	// poll.
	if (page != lastPage) {
		lastPage = page;
		Report(QString("update page %1").arg(page));
		if (page == 2 && Action("update", "later") == "giveup")
			window->findChild<QDialogButtonBox *>("buttonBox")
			    ->button(QDialogButtonBox::Cancel)
			    ->click();
	}
	const int progress = window->findChild<QProgressBar *>("progressBar")->value();
	// Only changes are reported: progress read as 10, 10 and 40 on three polls gives one line for
	// 10 and one for 40.
	if (progress != lastProgress) {
		lastProgress = progress;
		Report(QString("update progress %1").arg(progress));
	}
}
