#pragma once

#include "EngineMetaTypes.h"
#include "SceneEditWatch.h"
#include "SceneOrderWatch.h"

#include <QWidget>

#include <obs.hpp>

#include <functional>
#include <string>
#include <vector>

class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTimer;
class SourceListWidget;

// The panel beside the preview: the scenes of the engine and, below them, the items of
// the current scene. It keeps no scene data of its own: rows come and go with the engine's
// events (through the event hub), and user actions go straight to libobs or the engine.
// The current row of the scene list is the current scene; the selection of rows and of
// scene items is kept in step both ways; the collection is saved with the scene order,
// through the main window's "OnSaveProject": at once when scenes or items come or go, and
// within editSaveDelayMs of an edit of a scene (edits in between go into the same save).
// The main window reaches it through the finders and operations below. GUI thread.
class SourceControlWidget : public QWidget
{
	Q_OBJECT

public:
	explicit SourceControlWidget(QWidget *parent = nullptr);
	~SourceControlWidget() override;

	// Each result holds its own reference and is null when nothing matches.
	OBSScene GetCurrentScene() const;
	OBSSource GetCurrentSceneSource() const;
	OBSSceneItem GetSelectedSceneItem() const;
	OBSSceneItem GetVisibleDocumentItem() const;
	// The lowest row's item of that source id or name.
	OBSSceneItem FindSceneItemById(const char *sourceId) const;
	OBSSceneItem FindSceneItemByName(const char *sourceName) const;
	// The highest row's item of that source id; with select, an item not yet selected is
	// brought up (cameras, documents, media with a file) and its row made current.
	OBSSceneItem FindSceneItemByKind(const char *sourceId, bool select);

	// Puts the scene rows in the order of the array of {"name"}; unknown names are skipped.
	void SortScenesByNames(obs_data_array_t *order);
	void SoloSceneItem(OBSSceneItem item, bool visible);
	void ShowSceneItem(OBSSceneItem item);
	void RemoveExtraScenes();
	// Stores the collection with the scene order and returns once it is written: false
	// when it could not be (the file saved before is kept). lastSave: the save that ends
	// the session, whose failure is told to the host even when an earlier one was.
	bool SaveProject(bool lastSave = false);
	// The same, written on the engine's saving thread: a slow disk holds up nothing.
	void SaveProjectInBackground();
	// The longest an edit of a scene waits for its save.
	static constexpr int editSaveDelayMs = 300;
	int SceneCount() const;
	int SourceCount() const;
	// Empties both lists at once (shutdown, after SaveProject).
	void ClearLists();

public slots:
	void OnAddSceneItem(OBSSceneItem item);
	void OnRemoveSceneItem(OBSSceneItem item);
	void OnSelectSceneItem(OBSScene scene, OBSSceneItem item, bool select);
	void OnReorderSceneItem(obs_sceneitem_t *item, size_t idx);
	void OnAddSource(OBSSource source);
	void OnRemoveSource(OBSSource source);
	void OnSetCurrentScene(OBSSource scene);

	void on_addScenes_clicked();
	void on_clearScenes_clicked();
	void on_addSources_clicked();
	void on_clearSources_clicked();
	void on_sceneList_currentItemChanged(QListWidgetItem *current, QListWidgetItem *prev);
	void on_sourceList_itemSelectionChanged();

private slots:
	// Queued by the current scene's "reorder" signal.
	void FollowSceneOrder();
	// Queued by the first save request of an event-loop turn.
	void FlushSaveRequest();

private:
	void BuildHeader(QWidget *header, const char *labelName, const char *textKey,
			 const char *clearName, const char *addName);
	void BuildLists();
	void RegisterEvents();

	// A row with its widget at that index, current row and selection left alone.
	void AddItemRow(obs_sceneitem_t *item, int index);
	void InsertSceneItemRow(obs_sceneitem_t *item);
	void LoadSceneItems(obs_scene_t *scene);
	void ClearSourceRows();
	// Shows the placeholder page or the list, telling the main window on each change.
	void ShowEmptyPage(bool empty);
	// No scene row gets its widget until the current scene is set or the event loop turns.
	void HoldSceneRowWidgets();
	// The main window's "OnSaveProject", once per event-loop turn however often asked.
	void RequestSave();
	// The same within editSaveDelayMs, for an edit: the edits until then share the save.
	void RequestEditSave();
	// The collection as the engine saves it: the scene order and the ids not stored.
	OBSDataArray SceneOrder() const;
	static std::vector<std::string> UnsavedSourceIds();
	// Moves the item up and brings its row along.
	void MoveItemToTop(obs_sceneitem_t *item);
	QListWidgetItem *SceneRowNamed(const char *name) const;
	// The item of the last row (the lowest in the drawing order) that matches.
	OBSSceneItem LowestRowItem(const std::function<bool(obs_sceneitem_t *)> &matches) const;

	QWidget *sceneControl = nullptr;
	SourceListWidget *sceneList = nullptr;
	QWidget *sourceControl = nullptr;
	// The corner the add-source menu opens at.
	QPushButton *addSources = nullptr;
	QStackedWidget *sourceWidget = nullptr;
	SourceListWidget *sourceList = nullptr;

	bool switchingScene = false;
	// Set while the panel writes the selection inside the scene's locked update: the
	// selection events libobs raises there are handled once the locks are gone.
	int selectionUpdates = 0;
	bool saveQueued = false;
	// What the main window was last told by "OnSceneIsEmpty"; nothing at first.
	int emptyTold = -1;
	SceneOrderWatch orderWatch;
	SceneEditWatch editWatch;
	QTimer *editSaveTimer = nullptr;
};
