#pragma once

#include <QProxyStyle>

class QSlider;

// The style of every volume, media and property slider: a click on the groove with the
// left or middle button moves the handle straight to the click.
class SliderAbsoluteSetStyle : public QProxyStyle
{
	Q_OBJECT

public:
	// Takes ownership of the base style, as every QProxyStyle does.
	explicit SliderAbsoluteSetStyle(QStyle *baseStyle);

	// Gives the slider this style over its own copy of the application's style (never
	// over a style someone else owns); the slider owns the new style.
	static void Apply(QSlider *slider);

	int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
		      const QWidget *widget = nullptr,
		      QStyleHintReturn *returnData = nullptr) const override;
};
