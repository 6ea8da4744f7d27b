#pragma once

#include "EngineMetaTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <obs.hpp>

class PreviewHost;
class SourceControlWidget;

// The sources the main window puts into the current scene for the user: local media with
// its play control, screen and window capture, pictures, texts, the opened document. It
// works on the scene that the window's scenes answer and on the items of the scene and
// source panel. Sources are made through the engine, so they arrive in the panel and the
// preview by its events. What the user must be told (a refused addition: no scene, or no
// module for the kind on this computer) and what the window may want to do next it tells
// by signals. GUI thread.
class SourceOperations : public QObject
{
	Q_OBJECT

public:
	SourceOperations(PreviewHost *scenes, SourceControlWidget *panel, QObject *parent);

	// The kind's name as the media core shows it (its id when no module provides it).
	static QString SourceTypeName(const char *id);
	// base, or "base 1", "base 2", ... : the first name no source has yet.
	static QString UniqueSourceName(const QString &base);
	// The settings of a window capture from the picker's "[owner] title" and window id.
	static OBSDataAutoRelease WindowCaptureSettings(const QString &windowName,
							const QString &windowId);

	// A new source of that kind and name in the current scene, shown; null (with a toast)
	// when the engine refuses it.
	OBSSource AddToCurrentScene(const char *id, const QString &name, obs_data_t *settings);

	void AddLocalMedia(const QString &path);
	// Plays, pauses or replaces the scene's media: another file goes into the media item
	// that plays, which stays where it is.
	void PlayMedia(const QString &path, bool play);
	void GetMediaState(QString &path, bool &isPlay) const;
	void RemoveMediaItem();

	// One screen capture per scene.
	void AddMonitorCapture();
	void AddWindowCapture(const QString &windowName, const QString &windowId);
	// An image file, named after the file, with its colour filter.
	void AddImage(const QString &path);
	// A source named after its kind (a text with its scroll and colour filters).
	void AddNamedSource(const char *id);
	// The settings of the document the room announced ({"fileId", "fileName",
	// "totalPages"}); null for text that is not a JSON object.
	static OBSDataAutoRelease DocumentSettings(const QString &announcement);
	// The opened document goes into the scene's document source (made when there is none),
	// which is shown and selected.
	void LoadDocument(const QString &announcement);
	// Every document source of every scene that shows the deleted document shows no
	// document any more; true when one did.
	static bool ForgetDocument(const QString &fileId);

signals:
	// A toast of that text key and level (TipLevel) over the window's pages.
	void ToastWanted(const char *textKey, int level);
	// Local media was added in the cloud class: its view belongs in the centre.
	void CenterViewWanted();

private:
	OBSSceneItem MediaItem() const;

	PreviewHost *scenes;
	QPointer<SourceControlWidget> panel;
};
