/*
 * Turns text into a printable scrambled form and back. XOR undoes itself, so encoding and both
 * decoders share one routine, and values already stored can be read only while the key stays the
 * same. The strict decoder sets its output only on success.
 */
#include "ObfuscatedText.h"

#include <QByteArray>
#include <QTextCodec>

namespace
{

const char obfuscationKey[] = "wendr_kox";
// Leaves out the closing NUL, which would pass every byte it meets through unchanged.
const int obfuscationKeyLength = sizeof(obfuscationKey) - 1;

void Scramble(QByteArray &bytes)
{
	for (int i = 0; i < bytes.size(); i++)
		bytes[i] = char(bytes[i] ^ obfuscationKey[i % obfuscationKeyLength]);
}

} // namespace

QString EncodeObfuscatedText(const QString &text)
{
	QByteArray bytes = text.toUtf8();
	Scramble(bytes);
	return QString::fromLatin1(bytes.toBase64());
}

QString DecodeObfuscatedText(const QString &text)
{
	QByteArray bytes = QByteArray::fromBase64(text.toUtf8());
	Scramble(bytes);
	return QString::fromUtf8(bytes);
}

bool DecodeObfuscatedTextStrict(const QString &text, QString &plain)
{
	QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
	    text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
	if (!decoded || text.size() % 4 != 0)
		return false;
	QByteArray bytes = *decoded;
	Scramble(bytes);

	QTextCodec::ConverterState state;
	QString result =
	    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
	// A sequence cut off at the end shows up in remainingChars, not in invalidChars.
	if (state.invalidChars > 0 || state.remainingChars > 0)
		return false;
	for (QChar character : result) {
		if (character.category() == QChar::Other_Control)
			return false;
	}
	plain = result;
	return true;
}
