#pragma once

#include <QWidget>

namespace Ui
{
class RecordSettingsPage;
}

class SettingsStore;
struct SettingsContext;

// The record page: whether recording starts with streaming, the recording folder and the
// recording format, all in the engine profile ("BasicWindow" / "RecordWhenStreaming",
// "SimpleOutput" / "FilePath" and "RecFormat"). A folder that is missing or cannot be
// written to is named on the page with the reason, and one chosen so is not stored. GUI
// thread.
class RecordSettingsPage : public QWidget
{
	Q_OBJECT

public:
	RecordSettingsPage(SettingsStore &store, QWidget *parent = nullptr);
	~RecordSettingsPage() override;

	// Sets the controls from the profile and the context; writes nothing.
	void Load(const SettingsContext &context);

private slots:
	void on_recordButton_clicked();
	void on_changeButton_clicked();
	void on_openButton_clicked();
	void on_flvRadio_clicked();
	void on_mp4Radio_clicked();

private:
	void SetFormat(const char *format);
	// Shows why the folder takes no recordings, or hides the line; true when it does.
	bool ShowFolderProblem(const QString &folder);

	Ui::RecordSettingsPage *ui;
	SettingsStore &store;
};
