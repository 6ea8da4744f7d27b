/*
 * Checks how text is turned into script source and how the process is prepared for the web engine.
 * The escaping is tested twice: against exact expected output, and by running the generated script
 * in a QJSEngine, where a stub sendWebMessage records what it receives. The last test works on
 * environment variables of the whole process and expects different results depending on whether it
 * runs as root.
 */
#include "WebEngineSetup.h"
#include "WebScriptText.h"

#include <QJSEngine>
#include <QJSValue>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Builds a string from single UTF-16 units, so that a NUL or an unpaired surrogate can be part of
// it.
QString Utf16(std::initializer_list<char16_t> units)
{
	QString text;
	for (char16_t unit : units)
		text.append(QChar(unit));
	return text;
}

// Texts that would break out of a quoted script argument if pasted raw.
QStringList HardTexts()
{
	// The text with 0xd800, 0xdc00 and 0xdbff holds unpaired surrogates, which a detour through
	// UTF-8 would replace, so it comes back equal only if the units are escaped one by one.
	return {
		QString(),
		QStringLiteral("plain text"),
		QStringLiteral("it's \"quoted\""),
		QStringLiteral("back\\slash \\' \\\\"),
		QStringLiteral("line\nbreak\r\nand\ttab"),
		QString::fromUtf8("sep\u2028arator\u2029para"),
		QStringLiteral("</script><script>alert(1)</script>"),
		QStringLiteral("'); injected = 1; ('"),
		QStringLiteral("\\'); injected = 1; //"),
		QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 caf\xc3\xa9"),
		Utf16({u'a', 0x0000, u'b', 0x001f, 0x007f}),
		Utf16({u'x', 0xd800, u'y', 0xdc00, 0xdbff}),
		QStringLiteral(R"({"slideEvent":"changePPT","data":{"autoId":"1'2","html":"<b>\n</b>"}})"),
	};
}

TEST(WebScriptTextTest, EscapesWhatWouldEndTheStringOrTheScriptElement)
{
	// The body is what stands between the quotes, without the quotes themselves. An unpaired
	// 0xdc00 is escaped, and the "a" after it stays separate because the escape takes exactly four
	// hex digits; the complete surrogate pair of the emoji passes through as it is.
	struct Case {
		QString text;
		QString body;
	} cases[] = {
		{QStringLiteral("a'b"), QStringLiteral("a\\'b")},
		{QStringLiteral("a\"b"), QStringLiteral("a\\\"b")},
		{QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
		{QStringLiteral("a\nb\rc"), QStringLiteral("a\\nb\\rc")},
		{QString::fromUtf8("a\u2028b\u2029c"), QStringLiteral("a\\u2028b\\u2029c")},
		{QStringLiteral("</script>"), QStringLiteral("\\u003c/script\\u003e")},
		{Utf16({0x0001}), QStringLiteral("\\u0001")},
		{Utf16({0xdc00, u'a'}), QStringLiteral("\\udc00a")},
		{QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xf0\x9f\x98\x80")},
	};
	for (const Case &c : cases)
		EXPECT_EQ(JsStringLiteralBody(c.text), c.body) << c.text.toStdString();
}

TEST(WebScriptTextTest, EveryTextReachesTheFunctionUnchangedAndRunsNothing)
{
	// One engine serves all the texts, so calls adds up from text to text and a script that called
	// the function twice or not at all would break the match with expectedCalls.
	QJSEngine engine;
	engine.evaluate("var received = null; var calls = 0; var injected = 0;"
			"function sendWebMessage(text) { received = text; calls += 1; }");
	int expectedCalls = 0;
	for (const QString &text : HardTexts()) {
		const QString script = MakeSendWebMessageScript(text);
		EXPECT_FALSE(script.contains(QChar('\n')));
		EXPECT_FALSE(script.contains(QStringLiteral("</")));
		QJSValue result = engine.evaluate(script);
		ASSERT_FALSE(result.isError()) << result.toString().toStdString();
		++expectedCalls;
		EXPECT_EQ(engine.globalObject().property("calls").toInt(), expectedCalls);
		EXPECT_EQ(engine.globalObject().property("received").toString(), text)
			<< text.toStdString();
		EXPECT_EQ(engine.globalObject().property("injected").toInt(), 0);
	}
}

TEST(WebScriptTextTest, OnlyDottedIdentifiersAreFunctionNames)
{
	struct Case {
		const char *name;
		bool valid;
	} cases[] = {
		{"getPPTStatus", true}, {"player.reset", true}, {"_a$1", true},
		{"", false},	       {"1abc", false},	     {"a();b", false},
		{"a b", false},	       {"a.", false},	     {"alert(1)//", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(IsJsFunctionName(QString::fromLatin1(c.name)), c.valid) << c.name;
}

TEST(WebEngineSetupTest, SwitchesAreSetOnlyAsRootAndOnlyOnce)
{
	// Both variables get a known starting state, as values inherited from the environment would
	// decide the checks below.
	qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
	qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=en");

	const std::string line = PrepareWebEngineProcess();
	if (geteuid() != 0) {
		EXPECT_TRUE(line.empty());
		EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
		EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--lang=en");
		return;
	}
	EXPECT_NE(line.find("[webview]: running as root"), std::string::npos) << line;
	EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
	// The switch is appended after a space, so flags set beforehand stay in force.
	EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--lang=en --disable-gpu");
	// Pages the engine draws in software go straight into the window's backing store.
	EXPECT_NE(line.find("software scene graph"), std::string::npos) << line;
	EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));

	// Already in place: nothing more is set and nothing is said.
	EXPECT_TRUE(PrepareWebEngineProcess().empty());
	EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--lang=en --disable-gpu");
}

} // namespace
