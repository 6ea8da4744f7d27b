/*
 * Checks where the service host names come from: built-in defaults, an ini file that overrides
 * some of them, and the values the running program uses. Load is given a path and returns a
 * separate object, so the first two tests do not depend on each other. The last test reads the
 * shared Current object while a LocalService exists.
 */
#include "ServiceEndpoints.h"
#include "LocalService.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(ServiceEndpoints, BuiltInHostsWithoutAFile)
{
	// A folder in place of the file must not bring libobs's reader down.
	const char *const paths[] = {nullptr, "", "/no/such/endpoints.ini", "/tmp"};
	for (const char *path : paths) {
		ServiceEndpoints hosts = ServiceEndpoints::Load(path);
		EXPECT_EQ(hosts.apiHost, "api.korvolive.example");
		EXPECT_EQ(hosts.liveWebHost, "live.korvolive.example");
		EXPECT_EQ(hosts.watchHost, "watch.korvolive.example");
		EXPECT_EQ(hosts.documentHost, "doc.korvolive.example");
		EXPECT_EQ(hosts.playerHost, "player.korvolive.example");
		EXPECT_EQ(hosts.downloadHost, "download.korvolive.example");
		EXPECT_EQ(hosts.chatHost, "chat.korvolive.example");
		EXPECT_EQ(hosts.managerHost, "manager.korvolive.example");
		EXPECT_EQ(hosts.openApiHost, "openapi.korvolive.example");
		EXPECT_EQ(hosts.helpHost, "docs.korvolive.example");
		EXPECT_EQ(hosts.pictureHost, "pictures.korvolive.example");
	}
}

TEST(ServiceEndpoints, FileReplacesOnlyTheHostsItNames)
{
	QTemporaryDir dir;
	const QString path = dir.filePath("endpoints.ini");
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	// Three rules in one file: a host may carry a port, an empty value such as Watch= keeps the
	// built-in host, and a key counts only in the [Endpoints] section, so LiveWeb under [Other]
	// changes nothing.
	file.write("[Endpoints]\nApi=127.0.0.1:4443\nDocument=localhost:5443\nWatch=\nChat=127.0.0."
		   "1:6443\n"
		   "[Other]\nLiveWeb=ignored.example\n");
	// Flushes the text to disk before Load opens the file by its path.
	file.close();

	ServiceEndpoints hosts = ServiceEndpoints::Load(path.toUtf8().constData());
	EXPECT_EQ(hosts.apiHost, "127.0.0.1:4443");
	EXPECT_EQ(hosts.documentHost, "localhost:5443");
	EXPECT_EQ(hosts.watchHost, "watch.korvolive.example");
	EXPECT_EQ(hosts.liveWebHost, "live.korvolive.example");
	EXPECT_EQ(hosts.chatHost, "127.0.0.1:6443");
	EXPECT_EQ(hosts.managerHost, "manager.korvolive.example");
}

TEST(ServiceEndpoints, EnvironmentPointsTheProgramAtTheLocalService)
{
	LocalService service;
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	// One local service stands in for several endpoints, so these hosts are all the same host and
	// port.
	const ServiceEndpoints &current = ServiceEndpoints::Current();
	EXPECT_EQ(current.apiHost, service.ApiHost());
	EXPECT_EQ(current.liveWebHost, service.ApiHost());
	EXPECT_EQ(current.watchHost, service.ApiHost());
	EXPECT_EQ(current.documentHost, service.ApiHost());
	EXPECT_EQ(current.pictureHost, service.ApiHost());
}
