#pragma once

#include "SettingsContext.h"
#include "SettingsStore.h"

#include <QDialog>

namespace Ui
{
class BasicSystemSetting;
}

class OtherSettingsPage;
class RecordSettingsPage;
class VersionSettingsPage;
class VideoSettingsPage;

// The system settings: a frameless modal dialog that hosts four pages (video and encoder,
// recording, other settings, version), listed on its left. It has no OK or Cancel: each
// page writes, saves and applies a change when the host makes it. What shows and what may
// change follows the output mode, the room, the local user's role and whether an output
// runs, all as they were when the dialog was built. Deletes itself on close. GUI thread.
class BasicSystemSetting : public QDialog
{
	Q_OBJECT

public:
	explicit BasicSystemSetting(QWidget *parent = nullptr);
	~BasicSystemSetting() override;

	enum Page { VideoPage = 0, RecordPage = 1, OtherPage = 2, VersionPage = 3 };

	const SettingsContext &Context() const { return context; }

private:
	Ui::BasicSystemSetting *ui;
	SettingsContext context;
	SettingsStore store;
	VideoSettingsPage *videoPage;
	RecordSettingsPage *recordPage;
	OtherSettingsPage *otherPage;
	VersionSettingsPage *versionPage;
};
