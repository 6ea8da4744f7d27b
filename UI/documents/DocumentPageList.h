#pragma once

#include <QListWidget>
#include <QStringList>

// The strip of page thumbnails under the document player: one numbered page per row, drawn
// by the page delegate (PageThumbnailDelegate), which reads a page's picture only when the
// page is first drawn, so a long document's strip is built at once. Arrow keys that follow the last one let through by less than 500 ms are swallowed,
// so holding a key pages at a pace the player page can follow; the time is one for the
// whole program. GUI thread.
class PageThumbnailDelegate;

class DocumentPageList : public QListWidget
{
	Q_OBJECT

public:
	explicit DocumentPageList(QWidget *parent = nullptr);

	// Replaces the pages with one per picture path (an empty path is a white page); the
	// list's signals are blocked meanwhile.
	void SetPages(const QStringList &picturePaths);
	// The picture of a page's thumbnail ("<none>" for no such row).
	QString PicturePath(int row) const;
	PageThumbnailDelegate *Thumbnails() const { return thumbnails; }
	// The picture of each thumbnail of a document's pages: "<folder>/<file>_%04d_s.jpeg"
	// in the document's page-image folder; empty paths for the whiteboard (no file id).
	static QStringList ThumbnailPaths(const QString &fileId, int pageCount);

	static constexpr int ArrowKeyIntervalMs = 500;
	// Whether a page key pressed now may turn the page: the last one let through came at
	// least ArrowKeyIntervalMs ago. One that may becomes the new reference.
	static bool LetPageKeyThrough();

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
	void changeEvent(QEvent *event) override;

private:
	PageThumbnailDelegate *thumbnails = nullptr;
};
