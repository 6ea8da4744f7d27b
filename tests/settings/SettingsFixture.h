#pragma once

#include "BasicSystemSetting.h"
#include "RoomFixture.h"

#include <QApplication>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <util/config-file.h>

#include <functional>

// The system settings dialog over a started engine: a room client signed in with a given
// reply (a teacher of the demo class by default), the engine started on libobs in that
// output mode with the profile "RevaVeruvoviz.ini" in fresh XDG folders, and the dialog
// shown on the X display as the main window would run it.
class SettingsFixture : public RoomFixture
{
public:
	// global.ini of the test program (the application object opens it once).
	static QString globalIniPath;

protected:
	void TearDown() override;

	// Signs in with the reply's members changed, sets the output mode and starts the
	// engine. A profile text, when given, is the file the engine opens.
	void Start(int outputMode, const QJsonObject &reply = QJsonObject(),
		   const QByteArray &profileText = QByteArray());
	// Builds and shows the dialog, waiting until it is on screen.
	BasicSystemSetting *Open();
	void CloseDialog();

	template <typename T> T *Child(const char *name) const;
	bool Shown(const char *name) const;
	// The engine's default record folder (the profile's "FilePath" when none is stored).
	QString DefaultRecordFolder() const;
	QString ProfilePath() const;
	QByteArray ProfileBytes() const;
	// The value in the saved profile file (not the engine's copy in memory).
	QString Saved(const char *section, const char *key) const;
	config_t *Profile() const;
	// Chooses the combo's entry as the host does (the signal fires, the page writes).
	void Choose(const char *combo, int index);

	QPointer<BasicSystemSetting> dialog;
};

template <typename T> T *SettingsFixture::Child(const char *name) const
{
	T *child = dialog ? dialog->findChild<T *>(name) : nullptr;
	EXPECT_TRUE(child) << name;
	return child;
}

// Runs answer on the first visible top-level window of type T once it shows (a modal
// window runs it from its own loop). Deleting the returned timer calls it off.
template <typename T> QTimer *WhenShown(const std::function<void(T *)> &answer)
{
	auto *timer = new QTimer(qApp);
	QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
		for (QWidget *widget : QApplication::topLevelWidgets()) {
			T *found = qobject_cast<T *>(widget);
			if (found && found->isVisible()) {
				timer->stop();
				timer->deleteLater();
				answer(found);
				return;
			}
		}
	});
	timer->start(20);
	return timer;
}
