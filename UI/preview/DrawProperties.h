#pragma once

#include "DrawToolButtons.h"
#include "EngineMetaTypes.h"

#include <QString>
#include <QWidget>

#include <obs.hpp>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class PageListModel;
class PageListView;
class QTabBar;
class ToolButton;

// The properties panel of a document source ("document_source"): white board or document
// tabs, the pages as numbered thumbnails with previous and next (wrapping at both ends),
// drawing on and off (drawing is on while the item is locked), the tools, colours and clear,
// and the document chooser of the main window. Everything it shows lives in the source's
// settings; opening the panel or refreshing its list writes nothing back, and the source
// answers a change of page or document with "update_properties", upon which the list is
// refreshed. GUI thread, except the two signal handlers.
class DrawProperties : public QWidget
{
	Q_OBJECT

public:
	DrawProperties(QWidget *parent, OBSSceneItem item);
	~DrawProperties() override;

	// Refills the tabs, the page list and what is visible from the source's settings.
	void UpdateDocumentList(int docType);

public slots:
	void on_openDrawBtn_clicked(bool checked);
	void on_pageUpBtn_clicked();
	void on_pageDownBtn_clicked();
	void on_clearButton_clicked();
	void on_previewDocList_currentRowChanged(int index);
	void OnSwitchDocFile();
	void OnLocked(bool locked);
	void on_tabDocBar_currentChanged(int index);

private:
	void BuildWidgets();
	void ShowCurrentPage(long long index);
	// The label of the page (from 0) and the paging buttons that lead somewhere from it.
	void ShowPageNumber(int row);
	void OnToolClicked(QAbstractButton *button);
	void OnColourClicked(QAbstractButton *button);
	static bool DrawOnScene();

	// On the thread that emits the signal.
	static void UpdateCallback(void *data, calldata_t *params);
	static void ItemLockedCallback(void *data, calldata_t *params);

	QFrame *controlFrame = nullptr;
	QFrame *drawFrame = nullptr;
	QFrame *pageFrame = nullptr;
	QPushButton *pageDownBtn = nullptr;
	QPushButton *pageUpBtn = nullptr;
	QTabBar *tabDocBar = nullptr;
	QCheckBox *openDrawBtn = nullptr;
	std::unique_ptr<DrawToolButtons> tools;
	ToolButton *selectDocument = nullptr;
	OBSSource source;
	OBSSceneItem item;
	int count = 0;
	proc_handler_t *procedures = nullptr;
	QString documentName;
	QLabel *pageInfoLabel = nullptr;
	// Rows of a model, made as they show: any page count costs the same.
	PageListView *previewDocList = nullptr;
	PageListModel *pages = nullptr;
	OBSSignal updateSignal;
	OBSSource lockedScene;
	OBSSignal lockedSignal;
};
