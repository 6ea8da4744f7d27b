#pragma once

#include "DocumentViewInfo.h"
#include "FullScreenWidget.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class DocumentControlBar;
class DocumentPageList;
class QTimer;
class WebViewWidget;

// The document player of the cloud class: the service's player page (the converted
// documents and the whiteboard, drawn on by users with the right to) with a tab bar of the
// open documents, a page field, zoom buttons and a strip of page thumbnails. It talks to
// the page in the player protocol's JSON messages, hands the page's room messages to the
// room and the room's document messages to the page. Messages queued for the page wait
// until it has loaded, and so does the control bar.
//
// Its owner, the class window, places it in its centre and answers the two buttons the
// view cannot act on itself (FullScreenWanted, SwitchViewWanted); the full-screen view hides
// its control bar while it holds the view (ClassViewControlBar). GUI thread.
class DocumentViewWidget : public QWidget, public ClassViewControlBar
{
	Q_OBJECT

public:
	explicit DocumentViewWidget(QWidget *parent = nullptr);
	~DocumentViewWidget() override;

	// The player page has loaded and shows (the class may go live only then).
	bool IsWebPageShown() const;
	// Hands a message to the page, or keeps it until the page has loaded.
	void SendToWeb(const QString &text);
	// Tells the page and the room which document, page and step are shown.
	void ShowDocument(int autoId, int page, int step);
	void UpdateEditRights();
	void SelectPage(int page, bool notify);
	// A page forward or back, as the thumbnails' arrow keys turn it (at their pace), for a
	// user who may change the page.
	void TurnPage(int step) override;
	void SetZoomText(int percent);
	void UpdatePageInfo();
	void UpdateShownAutoId();

	WebViewWidget *WebView() const { return webView; }
	DocumentViewInfoPtr CurrentDocument() const { return current; }
	int RightsLevel() const { return rightsLevel; }
	QStringList PendingMessages() const { return pending; }

	// The page-number limit of the page field; larger page counts are cut to it.
	static constexpr int MaxPages = 999;

signals:
	// The full-screen button and the switch button, for the class window.
	void FullScreenWanted();
	void SwitchViewWanted();

public slots:
	void OnClientLogin();
	void OnLocalMasterAccess(int level);
	void OnLocalDrawAccess(int level);
	void OnRoomStart(bool success, qlonglong startTime);
	void OnRoomStop(int code);
	void OnDocViewComplete();
	void OnLoadDocument(QString content);
	void OnCurrentDocument();
	void OnRecvDocSockMsg(QString message);
	void OnRecvWebMsg(const QString &message);
	void OnRecvWebSocketMsg(const QString &message);
	void OnSwitchDocPage(int page);
	void on_tabDocBarRudorEruza_currentChanged(int index);
	void on_previewDocList_currentRowChanged(int index);
	void on_hideListBtn_clicked();
	void on_fullModeBtn_clicked();
	void on_switchViewBtn_clicked();
	void OnShowControl(bool visible) override;
	void OnEditPage();
	void on_scaleDownBtn_clicked();
	void on_scaleUpBtn_clicked();
	void on_scaleInfoBtn_clicked();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	void ConnectControls();
	// Sends at once, also while the page loads.
	void SendDirect(const std::string &text);
	void Queue(const std::string &text);
	void SendZoom(const char *type);
	int LocalRole() const;
	void CloseDocumentTab(int index);
	void CloseDocumentTabs();
	void OnPagePosition(int autoId, int pageId, int stepId);
	void OnOpenPop(const QString &id, const QString &content);

	DocumentViewInfoPtr current;
	QMap<int, DocumentViewInfoPtr> documents;
	QStringList pending;
	QWidget *webContainer = nullptr;
	WebViewWidget *webView = nullptr;
	int rightsLevel = 0;
	int shownAutoId = 0;
	QTimer *statusTimer = nullptr;
	DocumentControlBar *controlBar = nullptr;
	DocumentPageList *pageList = nullptr;
};
