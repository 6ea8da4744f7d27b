/*
 * Shows one list item per page, each holding only a size and a picture path, and leaves reading
 * and drawing the pictures to the delegate. Arrow keys reach the list through a filter that drops
 * those coming too soon after the last accepted one. That filter and outside callers of
 * LetPageKeyThrough share one clock, so the pace holds across all lists.
 */
#include "DocumentPageList.h"

#include "DocumentPageFiles.h"
#include "PageThumbnailDelegate.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace
{

const QSize kItemSize(96, 72);

bool IsArrowKey(int key)
{
	return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right ||
	       key == Qt::Key_Down;
}

// When the last arrow key was let through, for every page list of the program.
QElapsedTimer &LastArrowKey()
{
	// The clock starts out invalid, which lets the program's first arrow key through.
	static QElapsedTimer clock;
	return clock;
}

} // namespace

DocumentPageList::DocumentPageList(QWidget *parent) : QListWidget(parent)
{
	setObjectName(QStringLiteral("previewDocList"));
	setFixedHeight(90);
	setFlow(QListView::LeftToRight);
	setResizeMode(QListView::Adjust);
	setViewMode(QListView::ListMode);
	setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setAttribute(Qt::WA_MacShowFocusRect, false);
	setSpacing(3);
	thumbnails = new PageThumbnailDelegate(this);
	setItemDelegate(thumbnails);
	// The list filters its own events, so a key can be dropped before the list's key handling
	// moves the current row.
	installEventFilter(this);
	hide();
}

void DocumentPageList::SetPages(const QStringList &picturePaths)
{
	// Emptying and refilling may move the current row, and a listener would take that for a page
	// turned by the user.
	QSignalBlocker block(this);
	clear();
	thumbnails->Clear();
	for (const QString &path : picturePaths) {
		// Made with the list as parent, the item appends itself and belongs to the list.
		auto *item = new QListWidgetItem(this);
		item->setSizeHint(kItemSize);
		item->setData(PageThumbnailDelegate::PathRole, path);
	}
}

QString DocumentPageList::PicturePath(int row) const
{
	const QListWidgetItem *page = item(row);
	return page ? page->data(PageThumbnailDelegate::PathRole).toString()
		    : QStringLiteral("<none>");
}

QStringList DocumentPageList::ThumbnailPaths(const QString &fileId, int pageCount)
{
	QStringList paths;
	paths.reserve(pageCount);
	const std::string id = fileId.toStdString();
	// Without an id no folder is asked for, and the loop below yields one empty path per page, so
	// the count still matches.
	const QString folder = QString::fromStdString(id.empty() ? std::string()
								 : DocumentImageFolder(id));
	const QString name = QString::fromStdString(SafeFileName(id));
	// Pages count from 0 in the file names, padded to four digits: the third page ends in
	// "_0002_s.jpeg".
	for (int page = 0; page < pageCount; page++) {
		if (folder.isEmpty())
			paths.append(QString());
		else
			paths.append(QStringLiteral("%1/%2_%3_s.jpeg")
					     .arg(folder, name)
					     .arg(page, 4, 10, QLatin1Char('0')));
	}
	return paths;
}

void DocumentPageList::changeEvent(QEvent *event)
{
	// The rows and numbers kept by the delegate are drawn in the old look.
	const QEvent::Type type = event->type();
	if (type == QEvent::StyleChange || type == QEvent::PaletteChange ||
	    type == QEvent::FontChange)
		thumbnails->ForgetDrawings();
	QListWidget::changeEvent(event);
}

bool DocumentPageList::eventFilter(QObject *watched, QEvent *event)
{
	if (watched != this || event->type() != QEvent::KeyPress ||
	    !IsArrowKey(static_cast<QKeyEvent *>(event)->key()))
		return QListWidget::eventFilter(watched, event);
	// Returning true swallows the key; an accepted one goes on to the list, which moves the row.
	return !LetPageKeyThrough();
}

bool DocumentPageList::LetPageKeyThrough()
{
	QElapsedTimer &last = LastArrowKey();
	// Dropped keys do not restart the clock, so a held key keeps paging: of keys at 0, 200, 400
	// and 600 ms, those at 0 and 600 pass.
	if (last.isValid() && last.elapsed() < ArrowKeyIntervalMs)
		return false;
	last.start();
	return true;
}
