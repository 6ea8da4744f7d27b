#pragma once

#include <QDialog>

class SourcePanelHost;

namespace Ui
{
class DevicesSettingsDialog;
}

// The device dialog: a page per device of the live, by the live scene and the output
// mode: the camera (cloud class only), the microphone and the speaker (the RTC playback
// device in RTC output). Every choice applies at once; there is nothing to confirm.
// Deletes itself when closed. GUI thread.
class DevicesSettingsDialog : public QDialog
{
	Q_OBJECT

public:
	// The host is the main window the pages ask for the current scene and tell of
	// changes to save; null leaves the camera page without a scene.
	DevicesSettingsDialog(SourcePanelHost *host, QWidget *parent = nullptr);
	~DevicesSettingsDialog() override;

public slots:
	void on_stackedWidget_currentChanged(int index);

private:
	void AddPage(const char *textKey, QWidget *page);

	Ui::DevicesSettingsDialog *ui;
};
