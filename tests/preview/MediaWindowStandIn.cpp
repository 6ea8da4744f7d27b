/*
 * Joins a real view, player bar and play-list dialog to the engine's current scene. Engine events
 * about media items show and hide the player, while the dialog's requests arrive in PlayMedia,
 * which adds an item, changes its file or starts and pauses it. The source's "play_changed" signal
 * goes back to the dialog through a slot on the GUI thread. The window keeps no media item of its
 * own but searches the scene for it on each request.
 */
#include "MediaWindowStandIn.h"
#include "EngineEventObserve.h"
#include "LocalVideoView.h"
#include "MediaManagerDialog.h"
#include "MediaPlayerWidget.h"
#include "MediaSourceCalls.h"
#include "RoomClient.h"

#include <QPalette>
#include <QVBoxLayout>

#include <enginekit/LiveCoreEngine.h>

namespace
{

// Each name is also a slot of the window. Subscribing and unsubscribing walk the same list, so
// neither can miss one.
const char *const kEvents[] = {"OnAddSceneItem", "OnRemoveSceneItem"};

bool IsMedia(obs_sceneitem_t *item)
{
	return item &&
	       strcmp(obs_source_get_id(obs_sceneitem_get_source(item)), "ffmpeg_source") == 0;
}

} // namespace

MediaWindowStandIn::MediaWindowStandIn(std::string account_) : account(std::move(account_))
{
	setObjectName("mediaWindow");
	// A frame round the view, as the class-mode window's centre page has.
	setAutoFillBackground(true);
	QPalette ground = palette();
	ground.setColor(QPalette::Window, QColor("#1a1c21"));
	setPalette(ground);
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(8, 8, 8, 8);
	view = new LocalVideoView(RoomClient::Instance()->GetLocalUser(), this);
	layout->addWidget(view);
	view->CreateFloatWidgets();
	// The factory belongs to the class and not to this view, so the destructor has to take it
	// back. It is set before the events are subscribed to, so the first added item already finds
	// it.
	LocalVideoView::SetMediaPlayerFactory(&MediaPlayerWidget::Create);
	for (const char *name : kEvents)
		EngineEventObserve::Instance()->Subscribe(name, this);
}

MediaWindowStandIn::~MediaWindowStandIn()
{
	// Events and the source's signal are cut off first, so that none reaches a window that is
	// partly gone.
	for (const char *name : kEvents)
		EngineEventObserve::Instance()->Unsubscribe(name, this);
	playSignal.Disconnect();
	// Left to QWidget's clean-up of children, the dialog would go after this class's members and
	// host interfaces. A dialog that is already gone has left null here, which delete accepts.
	delete mediaManager;
	LocalVideoView::SetMediaPlayerFactory(nullptr);
}

MediaManagerDialog *MediaWindowStandIn::OpenMediaManager()
{
	if (!mediaManager)
		mediaManager = new MediaManagerDialog(this, account);
	// Loaded on each opening, since the scene may have changed since the last one.
	mediaManager->LoadSceneMedia();
	mediaManager->show();
	return mediaManager;
}

OBSSource MediaWindowStandIn::GetCurrentSceneSource()
{
	// The call hands over a reference, which is released on return; the OBSSource returned holds
	// its own.
	OBSSourceAutoRelease scene = obs_get_output_source(0);
	return OBSSource(scene.Get());
}

OBSSceneItem MediaWindowStandIn::MediaItem()
{
	OBSSource scene = GetCurrentSceneSource();
	obs_sceneitem_t *found = nullptr;
	obs_scene_enum_items(
	    obs_scene_from_source(scene),
	    [](obs_scene_t *, obs_sceneitem_t *item, void *data) {
		    if (!IsMedia(item))
			    return true;
		    *static_cast<obs_sceneitem_t **>(data) = item;
		    // False ends the enumeration, so the first media item found is taken.
		    return false;
	    },
	    &found);
	// The enumeration only lends its pointer; OBSSceneItem adds a reference for the caller.
	return OBSSceneItem(found);
}

int MediaWindowStandIn::GetMediaPlayMode()
{
	return mediaManager ? mediaManager->GetPlayMode() : 0;
}

void MediaWindowStandIn::SetMediaPlayMode(int mode)
{
	if (mediaManager)
		mediaManager->SetPlayMode(mode);
}

void MediaWindowStandIn::PlayNextMedia()
{
	// Counted even without a dialog, so a test sees each hand-over.
	++nextMediaCalls;
	if (mediaManager)
		mediaManager->PlayNext();
}

void MediaWindowStandIn::GetMediaState(QString &path, bool &isPlay)
{
	// Without a media item both outputs keep the values the caller gave them.
	if (OBSSceneItem item = MediaItem())
		MediaSettingsState(obs_sceneitem_get_source(item), path, isPlay);
}

void MediaWindowStandIn::PlayMedia(const QString &path, bool play)
{
	playCalls.emplace_back(path, play);
	OBSSceneItem item = MediaItem();
	if (!item) {
		// With no item there is nothing to pause, so only a play request adds one.
		if (play)
			AddLocalMedia(path);
		return;
	}
	obs_source_t *source = obs_sceneitem_get_source(item);
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	// The path matters only when playing: with a.mp4 loaded, a request to pause b.mp4 goes on to
	// the call below and pauses a.mp4.
	if (play && path != QString::fromUtf8(obs_data_get_string(settings, "local_file"))) {
		// Holds just the two changed keys; the update merges them, so other settings such as
		// "loop" stay.
		OBSDataAutoRelease next = obs_data_create();
		obs_data_set_string(next, "local_file", path.toUtf8().constData());
		obs_data_set_bool(next, "isPlay", true);
		obs_source_update(source, next);
		return;
	}
	calldata_t params = {};
	calldata_set_bool(&params, "status", play);
	proc_handler_call(obs_source_get_proc_handler(source), "play", &params);
	calldata_free(&params);
}

void MediaWindowStandIn::AddLocalMedia(const QString &path)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "local_file", path.toUtf8().constData());
	obs_data_set_bool(settings, "isPlay", true);
	OBSSource scene = GetCurrentSceneSource();
	OBSSourceAutoRelease media = LiveCoreEngine::GetEngine()->AddSource(
	    obs_scene_from_source(scene), "ffmpeg_source", "Media", settings, true);
}

void MediaWindowStandIn::RemoveMediaItem()
{
	if (OBSSceneItem item = MediaItem())
		obs_sceneitem_remove(item);
}

void MediaWindowStandIn::OnMediaPlayStatus(bool playing)
{
	mediaPlayStatus.push_back(playing);
	if (mediaManager)
		mediaManager->SetPlayingStatus(playing);
}

void MediaWindowStandIn::OnAddSceneItem(OBSSceneItem item)
{
	if (!IsMedia(item))
		return;
	// The play-list follows the media item's play state.
	playSignal.Disconnect();
	playSignal.Connect(obs_source_get_signal_handler(obs_sceneitem_get_source(item)),
			   "play_changed", PlayChanged, this);
	view->ShowMediaPlayer(item);
}

void MediaWindowStandIn::OnRemoveSceneItem(OBSSceneItem item)
{
	if (IsMedia(item))
		view->HideMediaPlayer(item);
}

void MediaWindowStandIn::PlayChanged(void *data, calldata_t *params)
{
	// Called directly on the GUI thread and queued from another one. The status is read out here
	// because the call data may be gone by the time a queued slot runs. The slot is found by its
	// name.
	QMetaObject::invokeMethod(static_cast<MediaWindowStandIn *>(data), "OnMediaPlayChanged",
				  Qt::AutoConnection, Q_ARG(bool, calldata_bool(params, "status")));
}

void MediaWindowStandIn::OnMediaPlayChanged(bool playing)
{
	if (mediaManager)
		mediaManager->SetPlayingStatus(playing);
}
