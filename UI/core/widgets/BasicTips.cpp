#include "BasicTips.h"
#include "DesktopOpen.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"
#include "WindowStandIn.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace
{

// Between a stand-in's lower edge and a tip under it.
const int standInGap = 8;

} // namespace

BasicTips::BasicTips(QWidget *parent, const QString &text, int level, int position, int seconds,
		     bool hoverPause, bool showClose, bool followWindow)
    : QWidget(WindowStandIn::For(parent)), hoverPause(hoverPause), position(position),
      durationMs(seconds * 1000)
{
	setAttribute(Qt::WA_MouseTracking, true);
	setAttribute(Qt::WA_DeleteOnClose, true);
	setAttribute(Qt::WA_TranslucentBackground, true);
	setAttribute(Qt::WA_NoSystemBackground, false);
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setMinimumHeight(32);

	auto *panel = new QWidget(this);
	panel->setObjectName(QString("%1%2").arg("tipWidget").arg(level));
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(panel);

	auto *icon = new QLabel(panel);
	icon->setObjectName("tipsIcon");
	icon->setMinimumSize(16, 16);
	icon->setProperty("level", level);
	icon->setVisible(level != 0);

	// Toasts carry nicknames and the service's own words: as typed.
	auto *label = new QLabel(panel);
	label->setTextFormat(Qt::PlainText);
	label->setText(text);
	label->setObjectName("tipsLabel");
	label->setProperty("level", level);
	label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
	label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

	auto *close = new QPushButton(panel);
	close->setObjectName("closeButton");
	close->setMinimumSize(16, 16);
	close->setToolTip(QTStr("Close"));
	close->setCursor(Qt::PointingHandCursor);
	close->setVisible(showClose);
	connect(close, &QPushButton::clicked, this, &QWidget::close);

	auto *row = new QHBoxLayout(panel);
	row->setContentsMargins(16, 8, 16, 8);
	row->setSpacing(8);
	row->addWidget(icon);
	row->addWidget(label);
	row->addWidget(close);
	setFixedWidth(sizeHint().width());

	if (durationMs != 0) {
		fadeAnimation = std::make_shared<QPropertyAnimation>(this, "windowOpacity");
		if (!delayTimer)
			delayTimer = new QTimer(this);
		// A coarse timer may fire 50 ms early: the fade's timing is part of the look.
		delayTimer->setTimerType(Qt::PreciseTimer);
		connect(delayTimer, &QTimer::timeout, this, [this] {
			delayTimer->stop();
			StartFadeOut();
		});
		delayTimer->start(1000);
	}

	if (parentWidget())
		parentWidget()->installEventFilter(this);
	if (followWindow) {
		followedWindow = qobject_cast<QWidget *>(GetTopLevelParent(parentWidget()));
		if (followedWindow)
			followedWindow->installEventFilter(this);
	}
	UpdatePosition(position);
}

BasicTips::~BasicTips()
{
	StopFading();
	fadeAnimation.reset();
}

BasicTips *BasicTips::ShowDefaultTips(QWidget *parent, const QString &text)
{
	return ShowTipsEx(parent, text, TipInfo, 0, 1, false, false, false);
}

BasicTips *BasicTips::ShowTips(QWidget *parent, const QString &text, int level)
{
	return ShowTipsEx(parent, text, level, 0, 1, false, false, false);
}

BasicTips *BasicTips::ShowTipsEx(QWidget *parent, const QString &text, int level, int position,
				 int seconds, bool hoverPause, bool showClose, bool followWindow)
{
	auto *tip = new BasicTips(parent, text, level, position, seconds, hoverPause, showClose,
				  followWindow);
	tip->show();
	return tip;
}

namespace
{

// The path with a chance to break the line after each '/': a zero-width space there.
QString BreakablePath(const QString &path)
{
	QString shown = path;
	return shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
}

} // namespace

BasicTips *BasicTips::ShowPathTip(QWidget *parent, const QString &format, const QString &path,
				  int level, int seconds, bool folderButton)
{
	auto *tip = new BasicTips(parent, format.arg(path), level, 0, seconds, true, true, true);
	tip->pathFormat = format;
	tip->path = path;
	auto *label = tip->findChild<QLabel *>("tipsLabel");
	label->setToolTip(PlainToolTip(path));
	label->setContextMenuPolicy(Qt::ActionsContextMenu);
	auto *copy = new QAction(QTStr("CopyPath"), label);
	connect(copy, &QAction::triggered, tip,
		[path] { QGuiApplication::clipboard()->setText(path); });
	label->addAction(copy);
	if (folderButton) {
		auto *open = new QPushButton(QTStr("OpenFolder"), label->parentWidget());
		open->setObjectName("openFolderButton");
		open->setCursor(Qt::PointingHandCursor);
		const QString folder = QFileInfo(path).absolutePath();
		connect(open, &QPushButton::clicked, tip, [tip, folder] {
			OpenOnDesktop(QUrl::fromLocalFile(folder), tip->parentWidget());
		});
		auto *row = qobject_cast<QHBoxLayout *>(label->parentWidget()->layout());
		row->insertWidget(row->indexOf(label) + 1, open);
	}
	tip->FitPath();
	tip->UpdatePosition(0);
	tip->show();
	return tip;
}

void BasicTips::FitPath()
{
	QWidget *parent = parentWidget();
	auto *label = findChild<QLabel *>("tipsLabel");
	if (path.isEmpty() || !parent || !label)
		return;
	label->setWordWrap(false);
	label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
	label->setText(pathFormat.arg(BreakablePath(path)));
	// What the tip needs besides its text (its icon and buttons, the theme's paddings),
	// taken once, from the row as it is now rather than as its layouts last heard of it.
	QWidget *panel = label->parentWidget();
	panel->layout()->invalidate();
	panel->updateGeometry();
	if (chromeWidth < 0) {
		ensurePolished();
		chromeWidth = panel->sizeHint().width() - label->sizeHint().width();
	}
	const int wanted = chromeWidth + label->sizeHint().width();
	// 16 pixels of the parent show on either side.
	const int room = qMax(parent->width() - 32, 160);
	const int width = qMin(wanted, room);
	if (wanted > room) {
		// On as many lines as it takes, in the width there is (the label sets its
		// height-for-width as it wraps, after the policy).
		label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
		label->setWordWrap(true);
	}
	setMinimumHeight(0);
	setMaximumHeight(QWIDGETSIZE_MAX);
	setFixedWidth(width);
	QLayout *box = layout();
	box->invalidate();
	const int height = box->hasHeightForWidth() ? box->totalHeightForWidth(width)
						    : box->totalSizeHint().height();
	setFixedHeight(qMax(32, height));
	box->activate();
}

void BasicTips::UpdatePosition(int newPosition)
{
	position = newPosition;
	QWidget *parent = parentWidget();
	if (!parent)
		return;
	QPoint origin = parent->mapToGlobal(QPoint(0, 0));
	int x = origin.x() + (parent->width() - width()) / 2;
	// Over its buttons a tip would hide what the host works with.
	if (WindowStandIn::IsStandIn(parent)) {
		move(x, origin.y() + parent->height() + standInGap);
		return;
	}
	switch (position) {
	case 0:
		move(x, origin.y() + 10);
		break;
	case 1:
		move(x, origin.y() + parent->height() - height() - 70);
		break;
	case 2:
		move(x, origin.y() + (parent->height() - height()) / 2);
		break;
	default:
		break;
	}
}

bool BasicTips::eventFilter(QObject *watched, QEvent *event)
{
	bool watchedWindow =
	    watched == parentWidget() || (followedWindow && watched == followedWindow.data());
	if (watchedWindow && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
		if (event->type() == QEvent::Resize)
			FitPath();
		UpdatePosition(position);
	}
	return QWidget::eventFilter(watched, event);
}

void BasicTips::StartFadeOut()
{
	if (!fadeAnimation)
		return;
	// One connection whatever the number of starts; the tip is its context.
	connect(fadeAnimation.get(), &QPropertyAnimation::finished, this, &QWidget::close,
		Qt::UniqueConnection);
	fadeAnimation->stop();
	fadeAnimation->setDuration(durationMs);
	fadeAnimation->setKeyValueAt(0.0, 1.0);
	fadeAnimation->setKeyValueAt(0.5, 1.0);
	fadeAnimation->setKeyValueAt(0.8, 0.5);
	fadeAnimation->setKeyValueAt(1.0, 0.0);
	fadeAnimation->start();
}

void BasicTips::RestoreOpacity()
{
	if (!fadeAnimation)
		return;
	fadeAnimation->disconnect();
	fadeAnimation->stop();
	fadeAnimation->setDuration(10);
	for (qreal step : {0.0, 0.5, 0.8, 1.0})
		fadeAnimation->setKeyValueAt(step, 1.0);
	fadeAnimation->start();
	fadeAnimation->stop();
	setWindowOpacity(1.0);
}

void BasicTips::enterEvent(QEvent *event)
{
	if (hoverPause && geometry().contains(QCursor::pos()))
		RestoreOpacity();
	QWidget::enterEvent(event);
}

void BasicTips::leaveEvent(QEvent *event)
{
	if (hoverPause && !geometry().contains(QCursor::pos()))
		StartFadeOut();
	QWidget::leaveEvent(event);
}

// Closed by its button, its fade or its owner: nothing of it runs on afterwards.
void BasicTips::closeEvent(QCloseEvent *event)
{
	StopFading();
	QWidget::closeEvent(event);
}

// Rounded like its panel, also where no compositor blends the corners away.
void BasicTips::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	SetRoundedWindowShape(this, 6.0);
}

void BasicTips::StopFading()
{
	if (delayTimer)
		delayTimer->stop();
	if (fadeAnimation) {
		fadeAnimation->disconnect(this);
		fadeAnimation->stop();
	}
}
