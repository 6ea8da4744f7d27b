#pragma once

#include <QDialog>

namespace Ui
{
class BasicMsgBox;
}

// The kinds of message box: which buttons it has, which is the default, and their look.
enum MsgBoxType {
	MsgBoxNotice = 0,          // OK
	MsgBoxNoticeRed = 1,       // OK red
	MsgBoxNoticeBlue = 2,      // OK blue
	MsgBoxConfirmRed = 3,      // OK red + Cancel
	MsgBoxConfirmBlue = 4,     // OK blue + Cancel
	MsgBoxCancelFirstRed = 5,  // OK + Cancel red, Cancel default
	MsgBoxCancelFirstBlue = 6, // OK + Cancel blue, Cancel default
};

// The program's one modal message box: a frameless dialog with a title strip, a centred
// message and one or two buttons whose look follows the type (MsgBoxType). With a countdown
// it presses its default button by itself after that many seconds. It opens over its
// parent's window, or over the window that stands in for it while that one is hidden
// (WindowStandIn).
class BasicMsgBox : public QDialog
{
	Q_OBJECT

public:
	BasicMsgBox(QWidget *parent, const QString &text, const QString &okText = QString(),
		    const QString &cancelText = QString(), const QString &title = QString(),
		    int type = MsgBoxNotice, unsigned countdownSeconds = 0);
	~BasicMsgBox() override;

	// Each runs a box modally and returns 1 when it ended accepted, else 0.
	// Runs a box made with new and deletes it; its parent may go while it is open (the
	// share toolbar a box stands over closes with the share), which ends it with 0.
	static int Run(BasicMsgBox *box);
	static int ShowMsgBox(QWidget *parent, const QString &text, const QString &okText,
			      const QString &cancelText, const QString &title, int type);
	static int ShowInfo(QWidget *parent, const QString &text,
			    const QString &okText = QString());
	static int ShowConfirm(QWidget *parent, const QString &text,
			       const QString &okText = QString(),
			       const QString &cancelText = QString());
	static int ShowWarning(QWidget *parent, const QString &text,
			       const QString &okText = QString(),
			       const QString &cancelText = QString());

private:
	void ApplyType(int type, const QString &okText);
	void OnCountdownTick();

	Ui::BasicMsgBox *ui;
	QString message;
	class QTimer *countdown = nullptr;
};
