#pragma once

#include <QDialog>

class QUrl;

namespace Ui
{
class BasicUserAgreementDialog;
}

// The user agreement, a local HTML page, with Agree (exec gives 1) and Disagree (0). The
// title strip has no close button: only the two buttons leave the dialog.
class BasicUserAgreementDialog : public QDialog
{
	Q_OBJECT

public:
	explicit BasicUserAgreementDialog(QWidget *parent = nullptr);
	~BasicUserAgreementDialog() override;

	// Shows the page at url; its links open in the desktop's browser.
	void SetContent(const QUrl &url);

private:
	Ui::BasicUserAgreementDialog *ui;
};
