#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

// What a text source draws: "text", "color" (0xAABBGGRR), "outline", "vertical" and the
// "font" object ("face", "style", "size" in pixels, "flags": 1 bold, 2 italic,
// 4 underline, 8 strike-out).
struct TextStyle {
	QString text;
	QString face;
	QString styleName;
	int size = 0;
	int flags = 0;
	uint32_t color = 0xFFFFFFFF;
	bool outline = false;
	bool vertical = false;

	bool operator==(const TextStyle &other) const;
	bool operator!=(const TextStyle &other) const { return !(*this == other); }
};

// Draws the text with QPainter into a non-premultiplied ARGB32 image (B, G, R, A bytes),
// sized to the text. Vertical text stacks the characters of a line top to bottom and
// places lines as columns from right to left. An empty text or a missing
// QGuiApplication gives a null image. Any thread while the QGuiApplication exists.
QImage RasterizeText(const TextStyle &style);
