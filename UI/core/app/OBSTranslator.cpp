/*
 * Looks sourceText up in the application's text table and falls back to Qt's own translation when
 * the key is missing.
 */
#include "OBSTranslator.h"
#include "OBSApp.h"

#include <util/text-lookup.h>

QString OBSTranslator::translate(const char *context, const char *sourceText,
				 const char *disambiguation, int n) const
{
	const char *text = nullptr;
	if (sourceText && text_lookup_getstr(App()->GetTextLookup(), sourceText, &text))
		return QString::fromUtf8(text);
	return QTranslator::translate(context, sourceText, disambiguation, n);
}
