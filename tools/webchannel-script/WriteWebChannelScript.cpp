// write_web_channel_script FILE: writes qwebchannel.js, the page side of Qt's web
// channel as this Qt ships it, into FILE.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWebChannel>

#include <cstdio>

int main(int argc, char *argv[])
{
	QCoreApplication app(argc, argv);
	if (argc != 2) {
		std::fprintf(stderr, "usage: write_web_channel_script FILE\n");
		return 2;
	}
	// The script is a resource of the web channel library; a channel keeps it linked.
	QWebChannel channel;
	QFile script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
	if (!script.open(QIODevice::ReadOnly)) {
		std::fprintf(stderr, "Qt WebChannel has no qwebchannel.js resource\n");
		return 1;
	}
	const QString target = QString::fromLocal8Bit(argv[1]);
	QDir().mkpath(QFileInfo(target).path());
	QSaveFile out(target);
	if (!out.open(QIODevice::WriteOnly) || out.write(script.readAll()) < 0 || !out.commit()) {
		std::fprintf(stderr, "cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
