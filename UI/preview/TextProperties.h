#pragma once

#include "EngineMetaTypes.h"

#include <QWidget>

#include <obs.hpp>

class QCheckBox;
class QComboBox;
class QFont;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// The properties panel of a text source ("text_gdiplus"): the text, its font, colour,
// outline and direction, and through the source's "scroll_filter" and "color_filter" its
// scroll speed and opacity. Opening the panel only shows what the source stores; every
// change the user makes is written at once, one setting at a time. GUI thread.
class TextProperties : public QWidget
{
	Q_OBJECT

public:
	TextProperties(QWidget *parent, OBSSource source);
	~TextProperties() override;

	// Fills the text, colour and check boxes from the source's settings without writing
	// anything back.
	void LoadTextSettings();

	// The text source's "font" flags of a font: 1 bold, 2 italic (or oblique), 4
	// underline, 8 strike-out.
	static int FontFlags(const QFont &font);

public slots:
	void InitFilter(OBSSource filter);
	void on_textPlain_textChanged();
	void on_colorComboBox_currentIndexChanged(int index);
	void on_rollspeedComboBox_currentIndexChanged(int index);
	void on_outLineCheckBox_clicked(bool checked);
	void on_verticalCheckBox_clicked(bool checked);
	// Runs the font dialog; true when a font was chosen and written.
	bool on_fontButton_clicked();

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	void BuildWidgets();
	void OnOpacityChanged(int value);
	QFont StoredFont() const;

	OBSSource source;
	OBSSource scrollFilter;
	OBSSource colorFilter;
	QPlainTextEdit *textPlain = nullptr;
	QPushButton *fontButton = nullptr;
	QComboBox *rollspeedComboBox = nullptr;
	QComboBox *colorComboBox = nullptr;
	QCheckBox *outLineCheckBox = nullptr;
	QCheckBox *verticalCheckBox = nullptr;
	QSlider *opacitySlider = nullptr;
	QLabel *opacityLabel = nullptr;
	OBSSignal filterSignal;
};
