#pragma once

#include "EngineMetaTypes.h"

#include <QString>

#include <obs.hpp>

#include <vector>

class QListWidget;
class QListWidgetItem;

// Rows of the scene and source panel's two lists. A scene row holds its scene and an item
// row its scene item as a QVariant under Qt::UserRole (with a reference); a variant of
// another type reads as null. GUI thread.

// A row without its widget yet, as high as a folded row widget.
QListWidgetItem *MakeSceneRow(obs_scene_t *scene);
QListWidgetItem *MakeItemRow(obs_sceneitem_t *item);
OBSScene SceneOfRow(const QListWidgetItem *row);
OBSSceneItem ItemOfRow(const QListWidgetItem *row);
// The source of the row's scene, or of the row's item; null when the row holds neither.
obs_source_t *SourceOfRow(const QListWidgetItem *row);

// The source's id is that one (false for no source).
bool IsSourceId(obs_source_t *source, const char *id);

// The first row holding the scene (by its source) or the item; null when none does.
QListWidgetItem *FindSceneRow(const QListWidget *list, obs_source_t *sceneSource);
QListWidgetItem *FindItemRow(const QListWidget *list, obs_sceneitem_t *item);

// Removing rows while the engine reports: a row's widget may be the one whose button
// started the removal, so it is hidden now and deleted once control is back in the event
// loop. DeleteRowLater deletes the row; TakeRowLater hands the taken row to the caller;
// ClearRowsLater empties the list.
void DeleteRowLater(QListWidget *list, QListWidgetItem *row);
QListWidgetItem *TakeRowLater(QListWidget *list, int index);
void ClearRowsLater(QListWidget *list);

// Fits a new item to the canvas as its row is made. In live-scene kinds 0 and 1 once per
// source: media, screen and window captures and documents, and pictures larger than the
// output; the source's settings remember it ("create"). In kind 2 a camera every time.
void FitNewItem(obs_sceneitem_t *item);

// The scene's items from the bottom one up, each with a reference, collected before any
// of them is handled so that nothing runs while the scene is locked.
std::vector<OBSSceneItem> SceneItemsFromBottom(obs_scene_t *scene);

// The title of an item row: for "ffmpeg_source" the file name at the end of its local
// file, for "window_capture" what follows the last ':' of the source name, else the name.
QString SourceItemTitle(const char *sourceId, const char *sourceName, const char *localFile);

// The scene name pattern with "%1" replaced by the number; a pattern without "%1" gets the
// number after a space, so every number gives a name of its own.
QString NumberedSceneName(const QString &pattern, int number);
