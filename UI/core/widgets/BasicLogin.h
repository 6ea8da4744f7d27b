#pragma once

#include "LoginHistory.h"

#include <QDialog>
#include <QString>

#include <string>

class QEventLoop;
class QMovie;
class QToolButton;

namespace Ui
{
class BasicLogin;
}

// The frameless sign-in dialog: channel (with the history of channels used before),
// password (optionally remembered), nickname. The room client does the network work; the
// result comes back as the hub event "OnLoginResult". Page 0 takes the input, page 1
// waits for the result.
class BasicLogin : public QDialog
{
	Q_OBJECT

public:
	explicit BasicLogin(QWidget *parent = nullptr);
	~BasicLogin() override;

	// The automatic sign-in of a launch URL: true once signed in (nothing is saved and
	// the dialog is neither shown nor accepted); false with the reason shown on page 0.
	// The window stays responsive while it waits.
	bool Login(const std::string &channel, const std::string &password);

	// Tells the host that the launch link could not be used, before the dialog opens.
	void ShowLaunchUrlRefused();

	// After a successful sign-in: the channel, its remembered password and LastChannel.
	void SaveLoginHistory();

	// The longest wait of the automatic sign-in: the sign-in and the credential
	// request, each within its own time-out, and a margin.
	static const int autoLoginDeadlineMs = 65000;

public slots:
	void OnLoginResult(int code, const QString &message);

private slots:
	void on_loginButton_clicked();
	void on_cancelButton_clicked();
	void on_channelEdit_currentIndexChanged(int index);
	void OnChannelEditTextChanged(const QString &text);
	void OnVisibleBtnClicked();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void LoadHistory();
	void FillPassword(const QString &channel);
	void ShowMessage(const QString &text);
	void ShowPage(int page);
	// The text that refuses the input, or empty when it may be sent.
	QString InputProblem(const QString &channel, const QString &password) const;
	void StartSignIn(const QString &channel, const QString &password, const QString &nickname,
			 bool automatic);
	void ShowFailure(int code, const QString &message);

	QToolButton *visibleBtn = nullptr;
	Ui::BasicLogin *ui;
	LoginHistory history;
	QMovie *loadingMovie = nullptr;

	// The sign-in on its way: what was sent is what the history keeps on success.
	struct PendingSignIn {
		bool active = false;
		bool automatic = false;
		std::string channel;
		QString password;
		QString nickname;
		bool remember = false;
	};
	PendingSignIn pending;
	QEventLoop *autoLoginLoop = nullptr;
	int autoLoginCode = 2;
	QString autoLoginMessage;
};
