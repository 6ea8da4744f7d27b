#pragma once

#include "BasicMainWindow.h"
#include "BasicPreview.h"

#include <QPoint>
#include <QPointer>

class QButtonGroup;
class ViewContainWidget;

// The main window of live scene 0, the broadcasting helper: a free studio whose scene the
// host builds from seven kinds of source with the buttons of the left column or the scene
// panel's add menu, edits in the preview and publishes. The selected source's property
// panel lies under the preview; the stage's video tiles lie above it. GUI thread.
class BasicLiveHelper : public BasicMainWindow
{
	Q_OBJECT

public:
	explicit BasicLiveHelper(QWidget *parent = nullptr);
	~BasicLiveHelper() override;

	void InitWindow() override;
	BasicPreview *GetPreview() override { return preview; }
	void UpdateOrientationWidgets() override;
	bool CanStartLive() override;
	OBSSceneItem GetVisibleDocumentItem() override;

	// The addition of a source of that kind, as its button or menu entry asks for it.
	void AddSourceById(const QString &id);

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
	void OnAddMonitorClicked();
	void OnAddSourcesMenu(QPoint point) override;
	void OnAddSourcesFromAction();
	void OnAddMonitorCapture() override;
	void OnOpenDocument() override;
	void OnLoadDocument(QString content);
	void OnRemoveDocument(QString fileId);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void BuildToolButtons();
	void BuildPreviewArea();
	void ClearPropertyPanel();
	// The camera dialog for the current scene, modal.
	void ExecCameraDialog();
	void AddImageSource();
	void AddNamedSource(const QString &id);

	int videoLayoutMode = 0;
	ToolButton *cameraButton = nullptr;
	ToolButton *documentButton = nullptr;
	ToolButton *mediaButton = nullptr;
	ToolButton *monitorButton = nullptr;
	QPointer<BasicPreview> preview;
	// The stage's tiles: the strip above the preview (mode 0) or the grid with the preview
	// among them (mode 2); none in any other mode.
	QPointer<ViewContainWidget> viewContainer;
	// The drawing toolbar over the scene takes its place here once it exists.
	QPointer<QWidget> sceneDrawWidget;
	QFrame *propertyFrame = nullptr;
	QVBoxLayout *propertyLayout = nullptr;
};
