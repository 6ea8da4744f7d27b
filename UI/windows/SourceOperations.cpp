/*
 * Creates, updates and removes the scene's sources on behalf of the main window. The adding
 * methods prepare a settings object and a free name, then go through AddToCurrentScene, which asks
 * the engine for the source and reports a refusal by signal. Media and documents are looked up in
 * the panel first, so that an existing item is updated in place instead of a second one being
 * added. ForgetDocument works without scene or panel and goes through the sources of the media
 * core itself. References obtained from libobs are held in its releasing wrappers, so early
 * returns leak nothing.
 */
#include "SourceOperations.h"
#include "BasicMainWindow.h"
#include "BasicTips.h"
#include "MediaSourceCalls.h"
#include "OBSApp.h"
#include "PictureLoader.h"
#include "PreviewHost.h"
#include "RoomClient.h"
#include "SourceControlWidget.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <enginekit/EngineSourceIds.h>
#include <enginekit/LiveCoreEngine.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The string belongs to the settings object, so it is copied into a QString before the reference
// is released on return. Empty for a null item.
QString ItemLocalFile(obs_sceneitem_t *item)
{
	if (!item)
		return QString();
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	return QString::fromUtf8(obs_data_get_string(settings, "local_file"));
}

} // namespace

// The scenes pointer is used unchecked and has to outlive this object; the panel is a QPointer
// that turns null when the panel goes. AddImage shows its message only if the parent is the main
// window.
SourceOperations::SourceOperations(PreviewHost *scenes, SourceControlWidget *panel, QObject *parent)
    : QObject(parent), scenes(scenes), panel(panel)
{
}

QString SourceOperations::SourceTypeName(const char *id)
{
	const char *name = obs_source_get_display_name(id);
	return QString::fromUtf8(name ? name : id);
}

QString SourceOperations::UniqueSourceName(const QString &base)
{
	QString name = base;
	// The base itself is tried first: with "Text" and "Text 1" taken, the third round returns
	// "Text 2". The name is looked up but not reserved, so it should be used right away.
	for (int counter = 1;; ++counter) {
		OBSSourceAutoRelease existing = obs_get_source_by_name(name.toUtf8().constData());
		if (!existing)
			return name;
		name = QString("%1 %2").arg(base).arg(counter);
	}
}

OBSDataAutoRelease SourceOperations::WindowCaptureSettings(const QString &windowName,
							   const QString &windowId)
{
	// "[owner] title": the owner lies between the first brackets, the title after them.
	const int open = windowName.indexOf('[');
	const int close = windowName.indexOf(']');
	QString owner;
	QString title = windowName;
	// "[Notes] My  list" has its brackets at 0 and 6: the owner is the 5 characters from 1,
	// "Notes", and the title becomes "My list" once simplified() has trimmed it and collapsed the
	// double space. Without a bracket pair the owner stays empty and the whole text is the title.
	if (open >= 0 && close > open) {
		owner = windowName.mid(open + 1, close - open - 1);
		title = windowName.mid(close + 1);
	}
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "window", windowId.toUtf8().constData());
	obs_data_set_string(settings, "owner_name", owner.simplified().toUtf8().constData());
	obs_data_set_string(settings, "window_name", title.simplified().toUtf8().constData());
	return settings;
}

OBSSource SourceOperations::AddToCurrentScene(const char *id, const QString &name,
					      obs_data_t *settings)
{
	OBSScene scene = scenes->GetCurrentScene();
	if (!scene) {
		emit ToastWanted("Basic.MsgBox.NoScene", TipError);
		return nullptr;
	}
	OBSSourceAutoRelease source = LiveCoreEngine::GetEngine()->AddSource(
	    scene, id, name.toUtf8().constData(), settings, true);
	if (!source) {
		emit ToastWanted("Basic.MsgBox.SourceUnavailable", TipError);
		return nullptr;
	}
	// The returned OBSSource takes a reference of its own before the local one is released, so the
	// caller holds a valid source.
	return source.Get();
}

OBSSceneItem SourceOperations::MediaItem() const
{
	// No panel, as during shutdown, counts as no media item.
	return panel ? panel->FindSceneItemByKind(EngineSourceIds::Media, false) : nullptr;
}

void SourceOperations::AddLocalMedia(const QString &path)
{
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "local_file", path.toUtf8().constData());
	AddToCurrentScene(EngineSourceIds::Media,
			  UniqueSourceName(SourceTypeName(EngineSourceIds::Media)), settings);
	if (RoomClient::LiveScene() == LiveScenePpt)
		emit CenterViewWanted();
}

void SourceOperations::PlayMedia(const QString &path, bool play)
{
	// Four cases: nothing there and play adds the file; another file and play swaps it in; nothing
	// there and pause does nothing; the rest sets the play status. A pause ignores the path and
	// stops whatever item is there.
	OBSSceneItem item = MediaItem();
	if (!item && play) {
		AddLocalMedia(path);
		return;
	}
	if (item && play && ItemLocalFile(item) != path) {
		// The next file goes into the same item, so it keeps its place among the layers,
		// its geometry and its name, and the layers below never show in between.
		OBSDataAutoRelease settings = obs_data_create();
		obs_data_set_string(settings, "local_file", path.toUtf8().constData());
		obs_data_set_bool(settings, "isPlay", true);
		// The update merges into the source's settings, so values not named here stay as they are.
		obs_source_update(obs_sceneitem_get_source(item), settings);
		return;
	}
	if (!item)
		return;
	// Has to start zeroed: calldata_set_bool allocates the buffer on first use, and calldata_free
	// below gives it back.
	calldata_t data = {};
	calldata_set_bool(&data, "status", play);
	proc_handler_call(obs_source_get_proc_handler(obs_sceneitem_get_source(item)), "play",
			  &data);
	calldata_free(&data);
}

// Without a media item both arguments keep their values, so the caller sets them beforehand.
void SourceOperations::GetMediaState(QString &path, bool &isPlay) const
{
	if (OBSSceneItem item = MediaItem())
		MediaSettingsState(obs_sceneitem_get_source(item), path, isPlay);
}

void SourceOperations::RemoveMediaItem()
{
	if (OBSSceneItem item = MediaItem())
		obs_sceneitem_remove(item);
}

void SourceOperations::AddMonitorCapture()
{
	OBSScene scene = scenes->GetCurrentScene();
	// Without a scene the check is skipped and AddToCurrentScene reports the missing scene.
	if (scene &&
	    LiveCoreEngine::GetEngine()->IsExistSources(scene, EngineSourceIds::MonitorCapture)) {
		emit ToastWanted("Basic.MsgBox.ExistSource", TipWarning);
		return;
	}
	AddToCurrentScene(EngineSourceIds::MonitorCapture,
			  UniqueSourceName(SourceTypeName(EngineSourceIds::MonitorCapture)),
			  nullptr);
}

void SourceOperations::AddWindowCapture(const QString &windowName, const QString &windowIdText)
{
	OBSDataAutoRelease settings = WindowCaptureSettings(windowName, windowIdText);
	// Two captures of one window are two sources: each gets a name of its own.
	const QString base = windowName.trimmed().isEmpty()
				 ? SourceTypeName(EngineSourceIds::WindowCapture)
				 : windowName;
	AddToCurrentScene(EngineSourceIds::WindowCapture, UniqueSourceName(base), settings);
}

void SourceOperations::AddImage(const QString &path)
{
	// Two pictures of one file name are two sources, each with a name of its own.
	const QString fileName = path.mid(path.lastIndexOf('/') + 1);
	// One larger than the engine's largest texture would show nothing: it is refused, as
	// the engine refuses it, by the size its header states (nothing of it is decoded).
	const QSize size = PictureLoader::StatedSize(path);
	// A picture whose header states no size is let through, and the engine decides about it.
	if (size.isValid() && !PictureLoader::FitsLargestPicture(size)) {
		blog(LOG_WARNING, "[source]:The picture '%s' is %dx%d pixels; not added",
		     path.toUtf8().constData(), size.width(), size.height());
		// With another kind of parent the refusal is only logged; the picture is left out either
		// way.
		if (auto *window = qobject_cast<BasicMainWindow *>(parent()))
			BasicTips::ShowTips(window->MainWidget(),
					    QTStr("PictureTooLarge")
						.arg(fileName)
						.arg(size.width())
						.arg(size.height())
						.arg(PictureLoader::maxPictureSide),
					    TipWarning);
		return;
	}
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "file", path.toUtf8().constData());
	OBSSource image =
	    AddToCurrentScene(EngineSourceIds::Image, UniqueSourceName(fileName), settings);
	if (!image)
		return;
	// The wrapper drops just the reference handed back here; the filter stays attached to the
	// picture.
	OBSSourceAutoRelease filter = LiveCoreEngine::GetEngine()->AddSourceFilter(
	    image, EngineSourceIds::ColorFilter, nullptr, false);
}

void SourceOperations::AddNamedSource(const char *id)
{
	OBSSource source = AddToCurrentScene(id, UniqueSourceName(SourceTypeName(id)), nullptr);
	// Only texts get the two filters below; for other kinds, or after a refusal, the work is done
	// here.
	if (!source || std::strcmp(id, EngineSourceIds::Text) != 0)
		return;
	LiveCoreEngine *engine = LiveCoreEngine::GetEngine();
	OBSSourceAutoRelease scroll =
	    engine->AddSourceFilter(source, EngineSourceIds::ScrollFilter, nullptr, false);
	OBSSourceAutoRelease color =
	    engine->AddSourceFilter(source, EngineSourceIds::ColorFilter, nullptr, false);
}

OBSDataAutoRelease SourceOperations::DocumentSettings(const QString &announcement)
{
	const QJsonDocument json = QJsonDocument::fromJson(announcement.toUtf8());
	// Text that does not parse gives a null document, which is no object either.
	if (!json.isObject())
		return nullptr;
	const QJsonObject document = json.object();
	OBSDataAutoRelease settings = obs_data_create();
	obs_data_set_string(settings, "file_id",
			    document.value("fileId").toString().toUtf8().constData());
	obs_data_set_string(settings, "local_file",
			    document.value("fileName").toString().toUtf8().constData());
	obs_data_set_int(settings, "doc_type", 1);
	// A field that is missing or of another type falls back to empty or 0: "totalPages": 12 gives
	// 12, but "totalPages": "12" as a string gives 0.
	obs_data_set_int(settings, "doc_count", document.value("totalPages").toInt());
	return settings;
}

void SourceOperations::LoadDocument(const QString &announcement)
{
	// An unusable announcement leaves the scene and the document it shows untouched.
	OBSDataAutoRelease settings = DocumentSettings(announcement);
	if (!settings)
		return;

	OBSSceneItem item =
	    panel ? panel->FindSceneItemByKind(EngineSourceIds::Document, false) : nullptr;
	if (item) {
		obs_source_update(obs_sceneitem_get_source(item), settings);
		// A hidden item would take the document and show nothing.
		obs_sceneitem_set_visible(item, true);
		obs_sceneitem_select(item, true);
		return;
	}
	AddToCurrentScene(EngineSourceIds::Document,
			  UniqueSourceName(SourceTypeName(EngineSourceIds::Document)), settings);
}

bool SourceOperations::ForgetDocument(const QString &fileId)
{
	// The enumeration takes a plain function pointer, so the lambda captures nothing and gets its
	// state through param.
	struct Search {
		std::string fileId;
		std::vector<OBSSource> showing;
	} search{fileId.toStdString(), {}};
	// A source without a file_id reads as an empty string, so an empty id would match document
	// sources that show nothing.
	if (search.fileId.empty())
		return false;
	obs_enum_sources(
	    [](void *param, obs_source_t *source) {
		    auto *s = static_cast<Search *>(param);
		    // Returning true means going on to the next source, here and after a match, since
		    // several may show the same document.
		    if (std::strcmp(obs_source_get_id(source), EngineSourceIds::Document) != 0)
			    return true;
		    OBSDataAutoRelease settings = obs_source_get_settings(source);
		    if (s->fileId == obs_data_get_string(settings, "file_id"))
			    s->showing.emplace_back(source);
		    return true;
	    },
	    &search);
	// Updated after the enumeration has ended, not from within it; the references in showing keep
	// the sources alive until then.
	for (const OBSSource &source : search.showing) {
		OBSDataAutoRelease none = obs_data_create();
		// The update merges, so every value of the old document has to be overwritten. With its
		// file_id replaced, the source no longer matches that document in a later call.
		obs_data_set_string(none, "file_id", "empty");
		obs_data_set_string(none, "local_file", "");
		obs_data_set_int(none, "doc_count", 0);
		obs_data_set_int(none, "doc_index", 0);
		obs_source_update(source, none);
	}
	return !search.showing.empty();
}
