/*
 * Runs the settings tests against a real engine: a login reply and an optional profile text go in,
 * the settings dialog is driven by widget name, and the results are read back from the profile on
 * disk. Start has to succeed before Open. The dialog pointer is shared by the opening, looking and
 * closing steps, and goes null once the dialog is deleted.
 */
#include "SettingsFixture.h"
#include "EngineEventObserve.h"
#include "EngineTestSupport.h"
#include "EventLoopWait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <enginekit/LiveCoreEngine.h>
#include <enginekit/testing/EngineProbe.h>

QString SettingsFixture::globalIniPath;

void SettingsFixture::TearDown()
{
	// The dialog goes first, while the engine and the room it was opened over are still up.
	CloseDialog();
	EngineProbe::ForceActive(-1);
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	if (engine->IsActive()) {
		engine->StopStreamOutput();
		ProcessEventsUntil([engine] { return !engine->IsActive(); }, 10000);
	}
	RoomFixture::TearDown();
	engine->ResetOutputMode(OutputModeCDN);
}

void SettingsFixture::Start(int outputMode, const QJsonObject &reply,
			    const QByteArray &profileText)
{
	std::string message;
	ASSERT_EQ(room->ParseLoginData(Text(LoginReply(reply)), message), 0) << message;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	engine->ResetOutputMode(outputMode);
	// The file closes at the end of this block, so the text is on disk before InitEngine runs.
	// Empty text writes nothing.
	if (!profileText.isEmpty()) {
		QFile file(ProfilePath());
		ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(profileText);
	}
	EngineInitParams params = TestStartParams("RevaVeruvoviz.ini", "settings-room");
	// The user's Videos folder, not made yet.
	params.videoPath = DefaultRecordFolder().toStdString();
	ASSERT_TRUE(engine->InitEngine(EngineEventObserve::Instance(), params));
	// Calls and events from the start-up are dropped, so a test counts from zero.
	EngineProbe::ClearCalls();
	recorder->clear();
}

BasicSystemSetting *SettingsFixture::Open()
{
	dialog = new BasicSystemSetting();
	dialog->show();
	EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
	return dialog;
}

void SettingsFixture::CloseDialog()
{
	if (!dialog)
		return;
	dialog->close();
	ProcessEventsUntil(
	    [this] {
		    // Processing events from here does not deliver a deferred delete by itself; without
		    // this the wait could run its full 5 seconds.
		    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		    return dialog.isNull();
	    },
	    5000);
}

bool SettingsFixture::Shown(const char *name) const
{
	QWidget *widget = Child<QWidget>(name);
	if (!widget)
		return false;
	// Visible on its page, whichever page the dialog shows.
	QWidget *page = widget;
	// Stops at the stack's direct child, or at the top-level window when no stack is above.
	while (page->parentWidget() && !qobject_cast<QStackedWidget *>(page->parentWidget()))
		page = page->parentWidget();
	return widget->isVisibleTo(page);
}

QString SettingsFixture::DefaultRecordFolder() const
{
	return roots->dataRoot() + "/Videos";
}

QString SettingsFixture::ProfilePath() const
{
	return roots->configFile("profiles/RevaVeruvoviz.ini");
}

QByteArray SettingsFixture::ProfileBytes() const
{
	QFile file(ProfilePath());
	return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString SettingsFixture::Saved(const char *section, const char *key) const
{
	QSettings saved(ProfilePath(), QSettings::IniFormat);
	// QSettings files the keys of [General] at its top level.
	const QString name = QString(section) == "General" ? QString(key)
							   : QString("%1/%2").arg(section, key);
	return saved.value(name).toString();
}

config_t *SettingsFixture::Profile() const
{
	return LiveCoreEngine::GetEngine()->Config();
}

void SettingsFixture::Choose(const char *combo, int index)
{
	QComboBox *box = Child<QComboBox>(combo);
	ASSERT_TRUE(box);
	ASSERT_TRUE(box->isEnabled()) << combo;
	ASSERT_LT(index, box->count()) << combo;
	// Picking the index already current emits no change signal, so nothing would be saved.
	box->setCurrentIndex(index);
}
