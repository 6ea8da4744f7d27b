#pragma once

#include <QWidget>

class QFontMetrics;
class QToolButton;

// What a view shows over its picture while it has nothing to show (an empty document, no
// media file): an icon with a text under it, centred. However small the view (a cell of the
// grid, a tile of the strip), the text shows whole, wrapped between words, and the icon
// shrinks to leave it room; only what cannot fit at all is cut short with an ellipsis.
// The style sheet styles it through the object names "videoEmptyWidget" and "videoEmpty".
// GUI thread.
class EmptyPlaceholder : public QWidget
{
	Q_OBJECT

public:
	EmptyPlaceholder(const QString &iconPath, const QString &text, QWidget *parent);

	// The text as given, whatever its lines.
	const QString &FullText() const { return fullText; }
	QToolButton *Button() const { return button; }

	// The text in lines no wider than width: wrapped between words, a word wider than the
	// width cut short; at most maxLines lines, the last one ending in an ellipsis when text
	// was left over.
	static QString WrappedText(const QString &text, const QFontMetrics &metrics, int width,
				   int maxLines);

protected:
	void resizeEvent(QResizeEvent *event) override;

private:
	void Fit();

	QString fullText;
	QToolButton *button;
};
