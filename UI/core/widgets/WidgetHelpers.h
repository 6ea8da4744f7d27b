#pragma once

#include <QSize>
#include <Qt>
#include <QString>

class QComboBox;
class QLayout;
class QListWidget;
class QListWidgetItem;
class QObject;
class QWidget;

// The widget's size in device pixels, rounded half up.
QSize GetWidgetPixelSize(const QWidget *widget);

// Layouts. "Take" removes an item from its layout without deleting it.
// Takes every item out and deletes the items and their widgets.
void RemoveLayoutWidgets(QLayout *layout);
// Takes every item out and deletes the items; the widgets stay alive with their parents.
void ClearLayoutWidgets(QLayout *layout);
// Takes the widget's item out (the other items stay), then deletes the item and the
// widget. A widget that is not in the layout is left alone.
void DeleteLayoutWidget(QLayout *layout, QWidget *widget);
inline void DetachLayoutWidgets(QLayout *layout, QWidget *widget)
{
	DeleteLayoutWidget(layout, widget);
}

// List widgets.
// Clears current item and selection, deletes every row's item widget, then the items.
void ClearListWidget(QListWidget *list);
// Deletes the item's item widget (when it has one) and the item.
void DeleteListItem(QListWidget *list, QListWidgetItem *item);
inline void GetListItemWidget(QListWidget *list, QListWidgetItem *item)
{
	DeleteListItem(list, item);
}
// Deletes the row's item widget and returns the row's item taken out of the list; the
// caller owns it. Null for a row that does not exist.
QListWidgetItem *TakeListItem(QListWidget *list, int row);
inline QListWidgetItem *TakeListItemWidget(QListWidget *list, int row)
{
	return TakeListItem(list, row);
}

// For paintEvent of a QWidget subclass: lets the style sheet paint its background and
// border, as it does for a plain QWidget.
void PaintStyleSheetBackground(QWidget *widget);

// Cuts a window to a rounded rectangle of its size, so that rounded corners look right
// without a compositor (the pixels outside are not part of the window).
void SetRoundedWindowShape(QWidget *window, double radius);

// Text that comes from the room or the service (nicknames, roles, document and module names,
// links, the service's messages) shows its characters as typed. A label or message given
// such text takes Qt::PlainText; these two cover the places that have no such switch.
// A tool tip shows text that looks like markup as markup (a nickname "<img src=...>" would
// load a picture): this one shows it as typed.
QString PlainToolTip(const QString &text);
// The text of a button, menu entry or tab, where '&' marks a keyboard shortcut: every '&'
// shows as itself.
QString PlainButtonText(QString text);

// Applies the style sheet again after a dynamic property or the object name changed.
void RepolishWidget(QWidget *widget);
// The end of the parent chain; null for null.
QObject *GetTopLevelParent(QObject *object);

// Combo boxes whose drop-down is a list widget.
QComboBox *CreateListViewComboBox(QWidget *parent, const QString &objectName);
void MakeListViewComboBox(QComboBox *combo);
void AttachListViewToComboBox(QComboBox *combo);

// Hands a drag of the window to the window manager, which then moves or resizes it (with
// its snapping and the like). False when no window manager offers it (as under Xvfb): the
// caller moves or resizes the window itself.
bool TryStartSystemMove(QWidget *window);
bool TryStartSystemResize(QWidget *window, Qt::Edges edges);

// Keeps the window above the others (or not) without moving or activating it.
void SetAlwaysOnTop(QWidget *window, bool enable);
bool IsAlwaysOnTop(const QWidget *window);
