/*
 * Wraps a fresh base style in a proxy that answers one slider hint itself and forwards the others.
 */
#include "SliderAbsoluteSetStyle.h"

#include <QApplication>
#include <QSlider>
#include <QStyleFactory>

SliderAbsoluteSetStyle::SliderAbsoluteSetStyle(QStyle *baseStyle) : QProxyStyle(baseStyle) {}

void SliderAbsoluteSetStyle::Apply(QSlider *slider)
{
	QStyle *base = QStyleFactory::create(QApplication::style()->objectName());
	// create() returns null for a name that no style factory knows.
	if (!base)
		base = QStyleFactory::create("Fusion");
	auto *style = new SliderAbsoluteSetStyle(base);
	// setStyle() takes no ownership, so the parent link frees the style.
	style->setParent(slider);
	slider->setStyle(style);
}

int SliderAbsoluteSetStyle::styleHint(StyleHint hint, const QStyleOption *option,
				      const QWidget *widget, QStyleHintReturn *returnData) const
{
	if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
		return Qt::LeftButton | Qt::MiddleButton;
	return QProxyStyle::styleHint(hint, option, widget, returnData);
}
