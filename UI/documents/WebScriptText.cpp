/*
 * Builds script text from message text and checks function names. Escaping goes one UTF-16 unit at
 * a time, except that a valid surrogate pair is copied whole.
 */
#include "WebScriptText.h"

#include <QRegularExpression>

namespace {

void AppendUnicodeEscape(QString &out, ushort unit)
{
	out += QStringLiteral("\\u");
	out += QString::number(unit, 16).rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString JsStringLiteralBody(const QString &text)
{
	QString out;
	out.reserve(text.size() + text.size() / 8 + 8);
	const int length = text.size();
	for (int i = 0; i < length; ++i) {
		const QChar c = text.at(i);
		const ushort unit = c.unicode();
		switch (unit) {
		case '\\':
			out += QStringLiteral("\\\\");
			continue;
		case '\'':
			out += QStringLiteral("\\'");
			continue;
		case '"':
			out += QStringLiteral("\\\"");
			continue;
		case '\n':
			out += QStringLiteral("\\n");
			continue;
		case '\r':
			out += QStringLiteral("\\r");
			continue;
		case '\t':
			out += QStringLiteral("\\t");
			continue;
		case '<':
		case '>':
		case 0x2028:
		case 0x2029:
			AppendUnicodeEscape(out, unit);
			continue;
		default:
			break;
		}
		if (unit < 0x20 || unit == 0x7f) {
			AppendUnicodeEscape(out, unit);
		} else if (c.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
			// Takes both halves at once; the extra ++i keeps the low half from being seen as
			// unpaired in the next round.
			out += c;
			out += text.at(++i);
		} else if (c.isSurrogate()) {
			AppendUnicodeEscape(out, unit);
		} else {
			out += c;
		}
	}
	return out;
}

QString MakeSendWebMessageScript(const QString &text)
{
	// The escaped text goes in through the only arg() call, so a "%1" inside a message stays as it
	// is.
	return QStringLiteral("sendWebMessage('%1');").arg(JsStringLiteralBody(text));
}

bool IsJsFunctionName(const QString &name)
{
	static const QRegularExpression pattern(
		QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
	return pattern.match(name).hasMatch();
}
