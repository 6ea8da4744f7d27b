#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

// What a reader sees of a text as Qt shows it: markup taken as markup shows only its text
// (a tag's content, a picture as U+FFFC), plain text shows as it is. A label decides by its
// text format; a tool tip, like Qt::AutoText, by whether the text looks like markup.
inline QString ShownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
	const bool markup =
	    format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
	if (!markup)
		return text;
	QTextDocument document;
	document.setHtml(text);
	return document.toPlainText();
}

inline QString ShownText(const QLabel *label)
{
	return ShownText(label->text(), label->textFormat());
}

// Nicknames and names as the room or the service may send them: markup, a picture, an
// entity and ampersands. Each must show exactly as typed.
inline const QStringList &MarkupNames()
{
	static const QStringList names = {
	    QStringLiteral("<font size=7 color=red>HOST</font>"),
	    QStringLiteral("<img src=\"file:///usr/share/pixmaps/debian-logo.png\">Ann"),
	    QStringLiteral("<b>Tom</b> &amp; Jerry"),
	    QStringLiteral("Tom & Jerry"),
	};
	return names;
}
