#pragma once

#include <QDialog>

class QAbstractButton;
class QListWidget;

namespace Ui
{
class BaicWindowCaptrue;
}

// The window-capture picker: a modal list of the windows that the "window_capture" source
// can capture, the first one current. OK with a window chosen hands its name and capture id
// to the parent window's slot OnAddWindowCaptrue(QString, QString), queued, which creates
// the source; Cancel or the title's close button adds nothing. GUI thread.
class BaicWindowCaptrue : public QDialog
{
	Q_OBJECT

public:
	explicit BaicWindowCaptrue(QWidget *parent);
	~BaicWindowCaptrue() override;

	QListWidget *WindowList() const;

public slots:
	void on_buttonBox_clicked(QAbstractButton *button);

private:
	void FillWindowList();

	Ui::BaicWindowCaptrue *ui;
	QWidget *mainWindow;
};
