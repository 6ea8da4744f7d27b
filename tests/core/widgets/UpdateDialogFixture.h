#pragma once

#include "LocalService.h"

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class BasicSoftwareUpdate;
class QPushButton;

// Records the addresses the program hands to the desktop (folders, web links) instead of
// opening them.
class DesktopOpener : public QObject
{
	Q_OBJECT

public:
	std::vector<QUrl> opened;

public slots:
	void Open(const QUrl &url) { opened.push_back(url); }
};

// The update dialog against the local service: the service offers a newer version, the
// package lands in the Downloads folder of a HOME of the test's own, and what the dialog
// would open on the desktop is recorded.
class UpdateDialogFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// The service's package settings (size, chunk, interval_ms, needUpdate).
	void SetPackage(const QJsonObject &settings) const;
	// The package is offered at the service's plain http:// address (until TearDown).
	void OfferPlainPackage();
	void Create();
	int Page() const;
	int Progress() const;
	QPushButton *Button(const char *name) const;
	QPushButton *Retry() const;
	QPushButton *GiveUp() const;
	QString PackagePath() const;
	int PackageRequests() const;

	static bool WaitFor(const std::function<bool()> &condition, int timeoutMs);

	LocalService service;
	QTemporaryDir home;
	QByteArray previousHome;
	DesktopOpener opener;
	QPointer<BasicSoftwareUpdate> dialog;
	// Every value the progress bar took, in order.
	std::vector<int> progress;
	int finished = -1;
	// URL/Download as it was before OfferPlainPackage; empty when it was not called.
	std::string usualDownload;
};
