/*
 * Runs a document store of its own against the local service and shows tests both ends: what the
 * store told the recorder, and what the service received and stored. The room fixture comes up
 * before the store and goes down after it. Service state is read through admin requests, client
 * events through the recorder's calls.
 */
#include "DocumentFixture.h"

#include "DocumentStore.h"
#include "EngineEventObserve.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QUrl>

#include <random>

void DocumentFixture::SetUp()
{
	RoomServiceFixture::SetUp();
	// A fatal failure in the base SetUp only returns from that function, so without this check the
	// store would be built on a fixture that never came up.
	if (HasFatalFailure())
		return;
	DocumentSettings({{"convert_delay_ms", 0}});
	store = std::make_unique<DocumentStore>(EngineEventObserve::Instance());
	store->SetRoom(kRoom, 1);
}

void DocumentFixture::TearDown()
{
	// After an early return from SetUp the store is null and this does nothing.
	store.reset();
	RoomServiceFixture::TearDown();
}

QVector<QStringList> DocumentFixture::Args(const char *event) const
{
	QVector<QStringList> found;
	for (const EventRecorder::Call &call : recorder->calls()) {
		if (call.event == event)
			found.append(call.args);
	}
	return found;
}

QStringList DocumentFixture::Sequence(const QStringList &events) const
{
	QStringList sequence;
	for (const EventRecorder::Call &call : recorder->calls()) {
		if (events.contains(QString::fromLatin1(call.event)))
			sequence.append(QString::fromLatin1(call.event) + " " + call.args.join(" "));
	}
	return sequence;
}

void DocumentFixture::DocumentSettings(const QJsonObject &settings) const
{
	service.Admin("POST", "/admin/documents/settings", settings);
}

QString DocumentFixture::MakePdf(const QString &name, qint64 size, int pages) const
{
	QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
	QByteArray kids;
	// Objects 1 and 2 are the catalog and the page tree, so two pages become objects 3 and 4 and
	// the padding stream object 5.
	for (int page = 0; page < pages; page++)
		kids += QByteArray::number(3 + page) + " 0 R ";
	pdf += "2 0 obj << /Type /Pages /Kids [" + kids + "] /Count " +
	       QByteArray::number(pages) + " >> endobj\n";
	for (int page = 0; page < pages; page++) {
		pdf += QByteArray::number(3 + page) +
		       " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n";
	}
	const QByteArray tail = "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
	QByteArray head = QByteArray::number(3 + pages) + " 0 obj << /Length ";
	// The 20 leaves room for the digits of the length and the 11 characters that follow them. A
	// size below the skeleton's gives no padding.
	qint64 padding = std::max<qint64>(size - pdf.size() - head.size() - tail.size() - 20, 0);
	pdf += head + QByteArray::number(padding) + " >> stream\n";
	// Seeded from the name, so the same name and size give the same bytes.
	std::mt19937 random(qHash(name));
	QByteArray filler(int(padding), '\0');
	for (char &byte : filler)
		byte = char('A' + random() % 26);
	pdf += filler + tail;
	QString path = files.path() + "/" + name;
	QFile file(path);
	EXPECT_TRUE(file.open(QIODevice::WriteOnly));
	file.write(pdf);
	return path;
}

QString DocumentFixture::Md5(const QString &path)
{
	QFile file(path);
	file.open(QIODevice::ReadOnly);
	QCryptographicHash hash(QCryptographicHash::Md5);
	hash.addData(&file);
	return hash.result().toHex();
}

QJsonObject DocumentFixture::ServiceDocument(const QString &fileId) const
{
	for (const QJsonValue &document : service.Admin("GET", "/admin/documents").toArray()) {
		if (document["id"].toString() == fileId)
			return document.toObject();
	}
	return QJsonObject();
}

QString DocumentFixture::StoredMd5(const QString &fileId) const
{
	// The service's document names its object key, and the object list maps that key to the MD5.
	const QString key = ServiceDocument(fileId)["objectKey"].toString();
	for (const QJsonValue &entry : service.Admin("GET", "/admin/documents/objects").toArray()) {
		if (entry["key"].toString() == key)
			return entry["md5"].toString();
	}
	return QString();
}

QJsonArray DocumentFixture::Requests(const QString &prefix) const
{
	// "storage:/a" becomes "listener=storage&path_prefix=/a".
	QString query = prefix.startsWith("storage:")
			    ? "listener=storage&path_prefix=" + prefix.mid(8)
			    : "path_prefix=" + prefix;
	return service.Admin("GET", "/admin/requests?" + query).toArray();
}

QString DocumentFixture::DataPath(const QString &relative) const
{
	return roots->dataRoot() + "/korvolive-studio/" + relative;
}
