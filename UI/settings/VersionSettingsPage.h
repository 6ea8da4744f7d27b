#pragma once

#include <QWidget>

namespace Ui
{
class VersionSettingsPage;
}

// The version page: this client's version and the check for a newer one, against the
// latest version that the start-up's check left in global.ini. A newer one is offered in
// the start-up's update dialog, which downloads the package and shows it; while an output
// runs the host is only told that the update waits for the end of the live. GUI thread.
class VersionSettingsPage : public QWidget
{
	Q_OBJECT

public:
	explicit VersionSettingsPage(QWidget *parent = nullptr);
	~VersionSettingsPage() override;

private slots:
	void on_checkUpdate_clicked();

private:
	Ui::VersionSettingsPage *ui;
};
