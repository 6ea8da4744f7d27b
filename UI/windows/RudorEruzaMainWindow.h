#pragma once

#include "BasicMainWindow.h"
#include "BasicPreview.h"
#include "ViewContainWidget.h"

#include <QPointer>

class DocumentViewWidget;
class QBoxLayout;
class QPushButton;
class QVBoxLayout;

// The main window of live scene 2 ("ppt"), the cloud classroom. The document player fills
// the centre; the composed camera picture is a small fixed view at the top of the right
// panel. A floating button, the document view's own switch and the room's view messages
// swap the two, so that either the document or the video fills the centre; the grid
// layout always has the video in the centre. The host's rights in the room enable the tool
// buttons and are announced by toasts; only the master may start or stop the broadcast.
// The document view's full-screen button opens the class in full screen. GUI thread.
class RudorEruzaMainWindow : public BasicMainWindow
{
	Q_OBJECT

public:
	explicit RudorEruzaMainWindow(QWidget *parent = nullptr);
	~RudorEruzaMainWindow() override;

	void InitWindow() override;
	BasicPreview *GetPreview() override { return preview; }
	void UpdateOrientationWidgets() override;
	bool CanStartLive() override;
	bool CanStopLive() override;

	// What the tests read.
	bool IsVideoInCentre() const;
	DocumentViewWidget *DocumentView() const { return documentView; }
	QPushButton *SwitchCenterButton() const { return switchCenterButton; }
	ViewContainWidget *ViewContainer() const { return viewContainer; }
	QVBoxLayout *SideViewLayout() const { return sideViewLayout; }
	ToolButton *DocumentButton() const { return documentButton; }
	ToolButton *MonitorButton() const { return monitorButton; }
	ToolButton *MediaButton() const { return mediaButton; }
	int AccessLevel() const { return accessLevel; }

	// The window flags the floating switch asks for, made of flags the window system knows.
	static Qt::WindowFlags FloatingButtonFlags();

public slots:
	void OnOutputModeChanged(int mode) override;
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);
	void OnRoomCenterView(int status);
	void OnSceneIsEmpty(bool empty) override;
	void OnAddSceneItem(OBSSceneItem item) override;
	void OnRemoveSceneItem(OBSSceneItem item) override;
	void OnSelectSceneItem(OBSSceneItem item, bool select) override;
	void OnAdjustVideoView(int mode) override;
	void OnVideoViewChange() override;
	void OnSwitchCenterView();
	void OnFullScreen();
	void OnCreateMonitorLive() override;
	void OnCloseMonitorLive() override;
	void OnVideoToCenterView() override;
	void OnAddDocumentClicked();
	void OnAddMediaClicked();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private:
	void BuildToolButtons();
	void AddCameraSources();
	void SetToolButtonsEnabled(bool enabled);
	// Puts the video in the centre (status 1) or the document (0), as the room asked.
	void MoveCentre(bool videoInCentre);
	// The centre and the side slot lie in different panels; the views they hold are kept
	// on the panels' common ancestor, so that a switch changes their geometry, not their
	// parent (see StageWidgetItem). Views that another parent took back (full screen, the
	// grid, a tile in the main area) are staged again here.
	QWidget *ViewStage() const;
	void StageViews();
	void PlaceSwitchButton();
	void UpdateSwitchButton();
	// Tells the host (a toast over the window, and the log) why a switch did not reach
	// the class or did not happen.
	void TellSwitchRefused(const char *textKey);
	void ShowDocumentControls(bool show);

	int accessLevel = 3;
	int videoLayoutMode = 0;
	ToolButton *documentButton = nullptr;
	ToolButton *monitorButton = nullptr;
	ToolButton *mediaButton = nullptr;
	DocumentViewWidget *documentView = nullptr;
	QVBoxLayout *sideViewLayout = nullptr;
	QPointer<ViewContainWidget> viewContainer;
	QPushButton *switchCenterButton = nullptr;
	QPointer<BasicPreview> preview;
	QBoxLayout *videoHostLayout = nullptr;
};
