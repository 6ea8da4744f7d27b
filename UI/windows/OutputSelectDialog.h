#pragma once

#include <QDialog>

namespace Ui
{
class OutputSelectDialog;
}

// The choice of the output mode: a picture and a radio button for each of CDN (0), RTC (1)
// and Record (2), kept in step with each other; only the modes the room allows show. The
// engine's current mode is chosen when the dialog opens; the choice takes effect when the
// dialog closes, however it closes: the engine switches its output, the room client applies
// the mode's configuration and announces "OnOutputModeChanged", and a change to or from RTC
// asks for a video reset (VideoResetNeeded). Deletes itself on close. GUI thread.
class OutputSelectDialog : public QDialog
{
	Q_OBJECT

public:
	explicit OutputSelectDialog(QWidget *parent = nullptr);
	~OutputSelectDialog() override;

	int ChosenMode() const;

signals:
	// The new mode needs the video reset (the window's OnResizeVideo).
	void VideoResetNeeded();

public slots:
	void reject() override;

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	void ShowAllowedModes();
	void CheckMode(int mode);
	void ApplyChoice();

	Ui::OutputSelectDialog *ui;
	bool applied = false;
};
