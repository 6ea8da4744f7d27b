#pragma once

#include "RoomFixture.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class DocumentStore;

// The document pipeline against the local service: a document store of its own for the
// demo room "c100003" (live scene 1), beside the room fixture's client and recorder.
class DocumentFixture : public RoomServiceFixture
{
protected:
	static constexpr const char *kRoom = "c100003";

	void SetUp() override;
	void TearDown() override;

	static bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
	{
		return RoomFixture::WaitFor(condition, timeoutMs);
	}
	// The argument texts of each recorded event of that name, in order.
	QVector<QStringList> Args(const char *event) const;
	// Events of these names, in the order they came, as "event args...".
	QStringList Sequence(const QStringList &events) const;

	void DocumentSettings(const QJsonObject &settings) const;
	// A PDF of pages pages padded to size bytes.
	QString MakePdf(const QString &name, qint64 size, int pages) const;
	static QString Md5(const QString &path);
	QString StoredMd5(const QString &fileId) const;
	QJsonObject ServiceDocument(const QString &fileId) const;
	// Requests the service got for paths beginning with prefix (any listener with
	// "storage:" in front of prefix for the object storage's).
	QJsonArray Requests(const QString &prefix) const;
	// <data root>/korvolive-studio/<relative>
	QString DataPath(const QString &relative) const;

	QTemporaryDir files;
	std::unique_ptr<DocumentStore> store;
};
