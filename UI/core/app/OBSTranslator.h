#pragma once

#include <QTranslator>

// Answers Qt's translation requests from the program's text table, so generated form
// code and Qt's own dialogs show the locale files' texts.
class OBSTranslator : public QTranslator {
	Q_OBJECT

public:
	using QTranslator::QTranslator;

	bool isEmpty() const override { return false; }
	QString translate(const char *context, const char *sourceText,
			  const char *disambiguation = nullptr, int n = -1) const override;
};
