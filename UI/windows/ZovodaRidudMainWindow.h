#pragma once

#include "BasicMainWindow.h"
#include "BasicPreview.h"

#include <QPointer>

class QFrame;
class QVBoxLayout;
class ViewContainWidget;

// The main window of live scene 1 ("topclass"), the simple classroom. Its picture is made of
// three items it keeps in the scene itself: a camera, a document and a media file. The
// checkable centre buttons of the left column pick which of the document and the media
// file fills the picture; cameras always stay above them. Empty document and media items
// show a placeholder on the preview, the selected item's property panel lies under it.
// GUI thread.
class ZovodaRidudMainWindow : public BasicMainWindow
{
	Q_OBJECT

public:
	explicit ZovodaRidudMainWindow(QWidget *parent = nullptr);
	~ZovodaRidudMainWindow() override;

	void InitWindow() override;
	BasicPreview *GetPreview() override { return preview; }
	void UpdateOrientationWidgets() override;
	OBSSceneItem GetVisibleDocumentItem() override;

	// What the tests read.
	ToolButton *CameraButton() const { return cameraButton; }
	ToolButton *DocumentButton() const { return documentButton; }
	ToolButton *MediaButton() const { return mediaButton; }
	ToolButton *MonitorButton() const { return monitorButton; }
	QVBoxLayout *PropertyLayout() const { return propertyLayout; }

public slots:
	void OnSceneIsEmpty(bool empty) override;
	void OnSelectSceneItem(OBSSceneItem item, bool select) override;
	void OnCreateMonitorLive() override;
	void OnCloseMonitorLive() override;
	void OnOutputModeChanged(int mode) override;
	void OnAdjustVideoView(int mode) override;
	void OnVideoViewChange() override;
	void OnAddCameraClicked();
	void OnAddDocumentClicked();
	void OnAddMediaClicked();
	void OnPopupCameraMenu();
	// Puts the camera 180 canvas pixels high into the canvas's top-right corner.
	void OnResetCameraItem();
	void OnCameraAction();
	void OnOpenDocument() override;
	void OnLoadDocument(QString content);
	void OnRemoveDocument(QString fileId);
	// Checks the centre button of the item's kind.
	void OnCheckItemValid(OBSSceneItem item);
	void OnUpdateDocumentTip() override;
	void OnUpdateMediaTip();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void BuildCentreButtons();
	void BuildPreviewArea();
	void AddCentreItem(const char *id, bool visible);

	int videoLayoutMode = 0;
	ToolButton *cameraButton = nullptr;
	ToolButton *documentButton = nullptr;
	ToolButton *mediaButton = nullptr;
	ToolButton *monitorButton = nullptr;
	QPointer<BasicPreview> preview;
	QPointer<ViewContainWidget> viewContainer;
	QFrame *propertyFrame = nullptr;
	QVBoxLayout *propertyLayout = nullptr;
};
