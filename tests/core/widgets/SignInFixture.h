#pragma once

#include "LocalService.h"

#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>

class BasicLogin;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// A sign-in dialog against the local service, on an empty channel history (or the one a
// test writes first with SetLogin). The room client and the hub are destroyed after each
// test.
class SignInFixture : public ::testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Replaces the [Login] section of global.ini (in memory) with the given keys.
	static void SetLogin(const std::vector<std::pair<std::string, std::string>> &values);
	static std::string LoginValue(const char *key);
	// The global.ini that the program writes.
	static std::string GlobalIniPath();

	void Create();
	QComboBox *Channel() const;
	QLineEdit *Password() const;
	QLineEdit *Nickname() const;
	QCheckBox *Remember() const;
	QPushButton *LoginButton() const;
	QPushButton *CancelButton() const;
	QString Message() const;
	bool MessageShown() const;
	int Page() const;

	// Types into the fields as a user does.
	void Fill(const QString &channel, const QString &password,
		  const QString &nickname = QString());
	// Waits until the dialog is back on its input page or has ended.
	bool WaitForOutcome(int timeoutMs = 15000);
	static bool WaitFor(const std::function<bool()> &condition, int timeoutMs);
	int LoginRequests() const;

	LocalService service;
	QPointer<BasicLogin> dialog;
	int finishedResult = -1;
};
