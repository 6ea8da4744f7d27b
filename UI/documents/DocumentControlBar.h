#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class StatusButton;

// The control bar of the document player: the tab bar of the open documents ("docLabel"
// names the document instead for users who may not switch), the page field "n/m", the
// zoom buttons, the full-screen and switch-view buttons and the thumbnail toggle. It owns
// their look and their small behaviours (the tabs' close buttons on hover, the page field
// emptied while typing); the document view owns what they mean. GUI thread.
class DocumentControlBar : public QWidget
{
	Q_OBJECT

public:
	explicit DocumentControlBar(QWidget *parent);

	QTabBar *Tabs() const { return tabs; }
	QLabel *DocLabel() const { return docLabel; }
	QLineEdit *PageField() const { return pageField; }
	QPushButton *ZoomOut() const { return scaleDownBtn; }
	QPushButton *ZoomInfo() const { return scaleInfoBtn; }
	QPushButton *ZoomIn() const { return scaleUpBtn; }
	QPushButton *FullScreen() const { return fullModeBtn; }
	QPushButton *SwitchView() const { return switchViewBtn; }
	StatusButton *ListToggle() const { return hideListBtn; }

	// Inserts a document's tab at index: its name, as typed, elided at the right to 240
	// pixels (the full name as tooltip when shortened), the autoId as its data. Every tab
	// but the first gets a hidden close button.
	void InsertDocumentTab(int index, const QString &fileName, int autoId);
	// "docLabel" names the document of the tab at index, as its tab does.
	void ShowDocumentName(int index);
	// The tab whose data is autoId, from the first; -1 when there is none.
	int FindTab(int autoId) const;
	// "n/m" right-aligned in a field just wide enough, unless the user is typing a page.
	void ShowPageInfo(int page, int pageCount);
	void SetZoomText(int percent);

signals:
	// The close button of the tab at that index was clicked.
	void CloseTabClicked(int index);
	// The page field lost the focus: it shows "n/m" again.
	void PageFieldLeft();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;

private:
	QPushButton *MakeButton(const char *name, const char *toolTipKey);
	QWidget *MakePageField();
	void ShowCloseButtonAt(const QPoint &position);
	void OnCloseButtonClicked();

	QTabBar *tabs = nullptr;
	QLabel *docLabel = nullptr;
	// The documents' names by autoId, as the service gave them.
	QHash<int, QString> names;
	QLineEdit *pageField = nullptr;
	QLabel *pageLabel = nullptr;
	QPushButton *scaleDownBtn = nullptr;
	QPushButton *scaleInfoBtn = nullptr;
	QPushButton *scaleUpBtn = nullptr;
	QPushButton *fullModeBtn = nullptr;
	QPushButton *switchViewBtn = nullptr;
	StatusButton *hideListBtn = nullptr;
};
