/*
 * Applies stored video settings at once when video is idle, or else polls every 500 ms until it
 * is. Arm creates at most one waiting object, found again by its name under its owner, and that
 * object resizes once and deletes itself.
 */
#include "PendingVideoReset.h"
#include "OBSApp.h"

#include <QPointer>
#include <QTimer>

#include <enginekit/LiveCoreEngine.h>

#include <obs.h>

#include <utility>

namespace
{

const char pendingName[] = "pendingVideoReset";
const int checkIntervalMs = 500;

struct Resizer {
	// Becomes null when the window is destroyed, so a callback that captured the window is not
	// called after it.
	QPointer<QObject> context;
	std::function<void()> resize;
};

Resizer &CurrentResizer()
{
	static Resizer resizer;
	return resizer;
}

QObject *Owner()
{
	if (QWidget *window = App()->GetMainWindow())
		return window;
	return qApp;
}

} // namespace

bool PendingVideoReset::VideoBusy()
{
	return LiveCoreEngine::GetEngine()->IsActive() || obs_video_active();
}

PendingVideoReset *PendingVideoReset::Armed()
{
	return Owner()->findChild<PendingVideoReset *>(pendingName, Qt::FindDirectChildrenOnly);
}

void PendingVideoReset::Arm()
{
	if (!VideoBusy()) {
		ResizeVideo();
		return;
	}
	if (!Armed())
		new PendingVideoReset(Owner());
}

void PendingVideoReset::ResizeVideo()
{
	const Resizer &resizer = CurrentResizer();
	if (resizer.context && resizer.resize)
		resizer.resize();
	else
		LiveCoreEngine::GetEngine()->ResetVideo();
}

void PendingVideoReset::SetResizer(QObject *context, std::function<void()> resize)
{
	CurrentResizer() = Resizer{context, std::move(resize)};
}

PendingVideoReset::PendingVideoReset(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
	setObjectName(pendingName);
	connect(timer, &QTimer::timeout, this, &PendingVideoReset::Check);
	timer->start(checkIntervalMs);
}

void PendingVideoReset::Check()
{
	if (VideoBusy())
		return;
	timer->stop();
	blog(LOG_INFO, "[settings]: the live is over: the stored video settings apply now");
	ResizeVideo();
	// Deferred, because this runs inside a signal from the object's own child timer.
	deleteLater();
}
