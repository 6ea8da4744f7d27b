/*
 * Checks what the host typed, sends it through the room client and turns the answer into an
 * accepted dialog or a message on the input page. The login button and Login meet in StartSignIn,
 * which fills pending. OnLoginResult takes a result only while pending.active is set, so
 * cancelling, closing and the deadline clear that flag before they cancel the request. An
 * interactive success saves the history and accepts; an automatic one only stores its code and
 * ends Login's local loop.
 */
#include "BasicLogin.h"
#include "ui_BasicLogin.h"
#include "EngineEventObserve.h"
#include "HttpTask.h"
#include "OBSApp.h"
#include "RoomClient.h"
#include "WidgetHelpers.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMovie>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>

#include <util/config-file.h>

namespace
{

// Positions in the form's stackedWidget: reordering its pages means changing these too.
const int inputPage = 0;
const int waitingPage = 1;
// Compared with the trimmed password: 16 characters pass, 17 are refused.
const int maxPasswordLength = 16;

} // namespace

BasicLogin::BasicLogin(QWidget *parent)
    : QDialog(parent), ui(new Ui::BasicLogin), history(App()->GetGlobalConfig())
{
	ui->setupUi(this);

	setAttribute(Qt::WA_DeleteOnClose);
	setWindowTitle(QTStr("LoginTitle"));
	setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
	ui->customTitle->SetTitle(this, QString());
	AttachListViewToComboBox(ui->channelEdit);

	QLineEdit *channelLine = ui->channelEdit->lineEdit();
	// Keeps typing to digits. Text set by the program, as Login does, is not held back by a
	// validator, so InputProblem checks the channel again.
	channelLine->setValidator(
	    new QRegularExpressionValidator(QRegularExpression("[0-9]+$"), channelLine));
	channelLine->setPlaceholderText(QTStr("LoginChannel"));
	channelLine->setContextMenuPolicy(Qt::NoContextMenu);
	ui->nicknameEdit->setValidator(
	    new QRegularExpressionValidator(QRegularExpression("[^\\r\\n]*"), ui->nicknameEdit));
	// Escape pressed in these fields reaches eventFilter below, which swallows it.
	ui->channelEdit->installEventFilter(this);
	ui->passwdEdit->installEventFilter(this);

	loadingMovie = new QMovie(":/res/images/gif/loading.gif", QByteArray(), this);
	loadingMovie->setScaledSize(QSize(32, 32));
	ui->loadingLabel->setMovie(loadingMovie);

	visibleBtn = new QToolButton(ui->passwdEdit);
	visibleBtn->setObjectName("visibleBtn");
	visibleBtn->setCheckable(true);
	visibleBtn->setChecked(false);
	visibleBtn->setToolTip(QTStr("PasswdShow"));
	visibleBtn->setFixedSize(40, 40);
	visibleBtn->setCursor(Qt::PointingHandCursor);
	// Clicking the eye leaves the caret in the password field.
	visibleBtn->setFocusPolicy(Qt::NoFocus);
	connect(visibleBtn, &QToolButton::clicked, this, &BasicLogin::OnVisibleBtnClicked);
	// The stretch pushes the button to the right edge, inside the password field.
	auto *passwordLayout = new QHBoxLayout(ui->passwdEdit);
	passwordLayout->setContentsMargins(0, 0, 0, 0);
	passwordLayout->addStretch();
	passwordLayout->addWidget(visibleBtn);

	ui->errorButton->setEnabled(false);
	installEventFilter(this);
	ShowPage(inputPage);

	if (config_get_bool(App()->GetGlobalConfig(), "Customized", "HideNickName"))
		ui->nicknameEdit->hide();

	LoadHistory();

	// Connected only after LoadHistory, whose setEditText calls would otherwise run FillPassword
	// once more through this signal.
	connect(channelLine, &QLineEdit::textChanged, this, &BasicLogin::OnChannelEditTextChanged);
	ShowPage(inputPage);
	ShowMessage(QString());

	EngineEventObserve::SubscribeEvents(this, {"OnLoginResult"});
	// The window's shape: a rectangle rounded by 2 pixels.
	SetRoundedWindowShape(this, 2.0);
}

BasicLogin::~BasicLogin()
{
	// The form object is no QObject and needs its own delete; the widgets it points to are
	// children of the dialog.
	delete ui;
}

// Fills the channel list and selects the last channel. With "101" and "205" stored and "205" the
// last one, index 1 becomes current and its password is filled in. Qt makes the first item added
// to an empty list current, hence the reset at the end.
void BasicLogin::LoadHistory()
{
	history.Load();
	const std::string &last = history.LastChannel();
	for (const std::string &channel : history.Channels()) {
		QString text = QString::fromStdString(channel);
		ui->channelEdit->addItem(text);
		if (channel == last) {
			ui->channelEdit->setCurrentIndex(ui->channelEdit->count() - 1);
			ui->channelEdit->setEditText(text);
			FillPassword(text);
		}
	}
	// Without a last channel of the list the edit starts empty, not on the first entry.
	if (history.Channels().empty() || ui->channelEdit->currentText().toStdString() != last) {
		ui->channelEdit->setCurrentIndex(-1);
		ui->channelEdit->setEditText(QString());
	}
}

// Makes the password field and the remember box follow the channel. It runs on each change of the
// channel text, so a password typed before the channel is replaced by what the history yields.
void BasicLogin::FillPassword(const QString &channel)
{
	QString password;
	LoginHistory::Password state = history.RememberedPassword(channel.toStdString(), password);
	ui->remberCode->setChecked(state == LoginHistory::Password::Remembered);
	ui->passwdEdit->setText(password);
	// Only the notice about a damaged password is withdrawn when the channel changes; another
	// message, such as a failed sign-in, stays readable.
	if (state == LoginHistory::Password::Damaged)
		ShowMessage(QTStr("RememberedPasswdDamaged"));
	else if (ui->errorButton->text() == PlainButtonText(QTStr("RememberedPasswdDamaged")))
		ShowMessage(QString());
}

void BasicLogin::ShowMessage(const QString &text)
{
	// The line has the dialog's width; a long reply of the service is cut with an ellipsis.
	int width = ui->loginButton->minimumWidth() - 28;
	QString shown = ui->errorButton->fontMetrics().elidedText(text, Qt::ElideRight, width);
	// Often the service's own words, where '&' would mark a shortcut.
	ui->errorButton->setText(PlainButtonText(shown));
	ui->errorButton->setChecked(!text.isEmpty());
}

void BasicLogin::ShowPage(int page)
{
	ui->stackedWidget->setCurrentIndex(page);
	if (page == waitingPage)
		loadingMovie->start();
	else
		loadingMovie->stop();
}

// The first failed check decides the text, so an empty channel is reported as empty and not as
// invalid. Both callers pass trimmed text.
QString BasicLogin::InputProblem(const QString &channel, const QString &password) const
{
	if (channel.isEmpty())
		return QTStr("ChannelEmpty");
	if (!LoginHistory::IsValidChannel(channel.toStdString()))
		return QTStr("ChannelInvalid");
	if (password.isEmpty())
		return QTStr("PasswdEmpty");
	if (password.size() > maxPasswordLength)
		return QTStr("PasswdTooLong");
	return QString();
}

// Records the attempt before the request goes out, since OnLoginResult drops a result that finds
// no active one. The values are copies: editing the fields afterwards does not change what the
// history saves.
void BasicLogin::StartSignIn(const QString &channel, const QString &password,
			     const QString &nickname, bool automatic)
{
	pending.active = true;
	pending.automatic = automatic;
	pending.channel = channel.toStdString();
	pending.password = password;
	pending.nickname = nickname;
	pending.remember = ui->remberCode->isChecked();
	RoomClient *room = RoomClient::Instance();
	if (!room) {
		pending.active = false;
		return;
	}
	room->RequestTeacherLogin(pending.channel, password.toStdString(),
				  nickname.toUtf8().toStdString());
}

void BasicLogin::on_loginButton_clicked()
{
	// One sign-in at a time: pending holds a single attempt.
	if (pending.active)
		return;
	ShowMessage(QString());
	QString channel = ui->channelEdit->currentText().trimmed();
	QString password = ui->passwdEdit->text().trimmed();
	QString problem = InputProblem(channel, password);
	if (!problem.isEmpty()) {
		ShowMessage(problem);
		return;
	}
	// isHidden is true only after an explicit hide, so a nickname field switched off by the config
	// sends an empty name.
	QString nickname = ui->nicknameEdit->isHidden() ? QString() : ui->nicknameEdit->text();
	StartSignIn(channel, password, nickname, false);
	ShowPage(waitingPage);
}

void BasicLogin::on_cancelButton_clicked()
{
	// The flag goes first, so a result that still arrives during or after the cancelling is
	// ignored.
	if (pending.active) {
		pending.active = false;
		if (RoomClient *room = RoomClient::Instance())
			room->CancelPendingRequests();
	}
	ShowPage(inputPage);
}

void BasicLogin::OnLoginResult(int code, const QString &message)
{
	// A result for a sign-in that was cancelled, or that this dialog never sent.
	if (!pending.active)
		return;
	pending.active = false;

	// Login is still waiting in its local loop and reads these two fields once the loop ends. It
	// shows any failure itself, so nothing is shown, saved or accepted here.
	if (pending.automatic) {
		autoLoginCode = code;
		autoLoginMessage = message;
		if (autoLoginLoop)
			autoLoginLoop->quit();
		return;
	}

	if (code != 0) {
		ShowFailure(code, message);
		return;
	}
	// An empty nickname leaves the local user's name as it is.
	if (!pending.nickname.isEmpty()) {
		if (SharedUserPtr user = RoomClient::LocalUser())
			user->SetNickName(pending.nickname.toUtf8().toStdString());
	}
	SaveLoginHistory();
	accept();
}

// Picks the text for a failed sign-in and returns to the input page, which also stops the waiting
// animation. Codes without a case of their own, such as the 2 that Login uses for a time-out,
// share the default branch.
void BasicLogin::ShowFailure(int code, const QString &message)
{
	QString text;
	switch (code) {
	case 3:
		text = QTStr("LoginParseFailed");
		break;
	case 4:
		// The service's own words; a refusal without any still says it failed.
		text = message.isEmpty() ? QTStr("LoginFailed") : message;
		break;
	case 5:
		text = QTStr("RtcTokenError");
		break;
	default:
		// A service whose certificate does not verify is no network trouble: saying so
		// keeps the host from waiting for a network that works.
		text = IsCertificateFailure(message.toStdString()) ? QTStr("LoginCertificateFailed")
								    : QTStr("LoginFailed");
		break;
	}
	ShowMessage(text);
	ShowPage(inputPage);
}

void BasicLogin::ShowLaunchUrlRefused()
{
	ShowMessage(QTStr("LaunchUrlRefused"));
}

void BasicLogin::SaveLoginHistory()
{
	// Uses the values that were sent, not the present fields. A failed save is only logged, and
	// the sign-in still counts.
	if (!history.Save(pending.channel, pending.password, pending.remember))
		blog(LOG_WARNING, "[login]:the channel history was not saved");
}

bool BasicLogin::Login(const std::string &channel, const std::string &password)
{
	if (pending.active)
		return false;
	QString channelText = QString::fromUtf8(channel.c_str());
	QString passwordText = QString::fromUtf8(password.c_str());
	// The channel must be set before the password: changing it runs FillPassword, which would
	// overwrite a password already in the field.
	ui->channelEdit->setEditText(channelText);
	ui->passwdEdit->setText(passwordText);

	QString problem = InputProblem(channelText.trimmed(), passwordText.trimmed());
	if (!problem.isEmpty()) {
		ShowMessage(problem);
		return false;
	}

	// The result comes through the hub like any other; a local loop keeps the window
	// painting meanwhile, and the deadline ends a wait that nothing answers.
	QEventLoop loop;
	bool timedOut = false;
	QTimer deadline;
	deadline.setSingleShot(true);
	connect(&deadline, &QTimer::timeout, &loop, [&] {
		timedOut = true;
		loop.quit();
	});
	autoLoginLoop = &loop;
	// Stays 2, a failure, unless OnLoginResult replaces it.
	autoLoginCode = 2;
	autoLoginMessage.clear();
	StartSignIn(channelText.trimmed(), passwordText.trimmed(), QString(), true);
	deadline.start(autoLoginDeadlineMs);
	// The attempt may already be over here, if the result came during StartSignIn or there was no
	// room client. A quit before exec has no effect, so entering the loop then would wait for the
	// whole deadline.
	if (pending.active)
		loop.exec();
	// The loop is a local of this method, so OnLoginResult must not find its address later.
	autoLoginLoop = nullptr;

	if (timedOut && pending.active) {
		pending.active = false;
		if (RoomClient *room = RoomClient::Instance())
			room->CancelPendingRequests();
	}
	if (autoLoginCode == 0 && !timedOut)
		return true;
	ShowFailure(timedOut ? 2 : autoLoginCode, autoLoginMessage);
	return false;
}

void BasicLogin::on_channelEdit_currentIndexChanged(int)
{
	FillPassword(ui->channelEdit->currentText());
}

void BasicLogin::OnChannelEditTextChanged(const QString &text)
{
	FillPassword(text);
}

void BasicLogin::OnVisibleBtnClicked()
{
	bool shown = visibleBtn->isChecked();
	ui->passwdEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
	// The tooltip names what the next click does, not the present state.
	visibleBtn->setToolTip(QTStr(shown ? "PasswdHide" : "PasswdShow"));
}

// Swallows Escape, which QDialog would otherwise take as a rejection.
bool BasicLogin::eventFilter(QObject *watched, QEvent *event)
{
	if (event->type() == QEvent::KeyPress &&
	    static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
	    (watched == this || watched == ui->channelEdit || watched == ui->passwdEdit))
		return true;
	return QDialog::eventFilter(watched, event);
}

void BasicLogin::closeEvent(QCloseEvent *event)
{
	// Closing while waiting counts as cancelling: the request is dropped and its result ignored.
	if (pending.active) {
		pending.active = false;
		if (RoomClient *room = RoomClient::Instance())
			room->CancelPendingRequests();
	}
	QDialog::closeEvent(event);
}
