#include <QApplication>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace
{

QStringList *warnings = nullptr;

void CollectWarning(QtMsgType, const QMessageLogContext &, const QString &message)
{
	if (warnings)
		warnings->append(message);
}

// Qt drops the whole style sheet for one unbalanced brace and only says so on the
// console, so every window would silently lose its theme.
TEST(ThemeTest, DarkThemeParsesWhole)
{
	const QString sheet = qApp->styleSheet();
	ASSERT_TRUE(sheet.startsWith("file:///")) << sheet.toStdString();

	QStringList collected;
	warnings = &collected;
	QtMessageHandler previous = qInstallMessageHandler(CollectWarning);
	qApp->setStyleSheet(QString());
	qApp->setStyleSheet(sheet);
	QLabel label("Probe");
	label.ensurePolished();
	qInstallMessageHandler(previous);
	warnings = nullptr;

	EXPECT_FALSE(collected.join('\n').contains("Could not parse")) << collected.join('\n').toStdString();
}

} // namespace
