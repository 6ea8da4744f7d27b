#include "PendingVideoReset.h"
#include "OBSApp.h"

#include <QTimer>

#include <enginekit/LiveCoreEngine.h>

#include <obs.h>

namespace
{

const char pendingName[] = "pendingVideoReset";
const int checkIntervalMs = 500;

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
	// The main window's type lies above this library: its slot is called by name. It
	// resets the engine's video and fits the preview to the new canvas; it runs before
	// this call returns (same thread).
	if (QWidget *window = App()->GetMainWindow())
		QMetaObject::invokeMethod(window, "OnResizeVideo", Qt::AutoConnection);
	else
		LiveCoreEngine::GetEngine()->ResetVideo();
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
	deleteLater();
}
