/*
 * Signs in through a real window while the service cannot be reached, and checks that the dialog
 * returns to its input page with the network message instead of closing.
 */
#include "BasicLogin.h"
#include "ProcessServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <enginekit/LiveCoreEngine.h>

#include <gtest/gtest.h>

// The service's hosts point at a port where nothing listens: the sign-in fails at once
// and says so, on screen.
TEST(SignInServiceDown, FailureIsShownAndTheDialogStays)
{
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeCDN);
	ProcessServices::Start();
	QPointer<BasicLogin> dialog = new BasicLogin();
	dialog->show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
	QTest::keyClicks(dialog->findChild<QComboBox *>("channelEdit")->lineEdit(), "100001");
	QTest::keyClicks(dialog->findChild<QLineEdit *>("passwdEdit"), "alone-t");
	QTest::mouseClick(dialog->findChild<QPushButton *>("loginButton"), Qt::LeftButton);

	auto *pages = dialog->findChild<QStackedWidget *>("stackedWidget");
	QElapsedTimer clock;
	clock.start();
	// Runs the event loop in slices of up to 20 ms until the input page is back, for 20 seconds at
	// most. The pages belong to the dialog, so the dialog is checked before they are used.
	while (dialog && pages->currentIndex() != 0 && clock.elapsed() < 20000)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
	ASSERT_TRUE(dialog);
	EXPECT_EQ(pages->currentIndex(), 0);
	EXPECT_TRUE(dialog->isVisible());
	EXPECT_EQ(dialog->findChild<QCheckBox *>("errorButton")->text(),
		  "Sign-in failed. Check your network.");

	// The dialog is still open after a failed sign-in, so the test deletes it itself, before the
	// services stop.
	delete dialog.data();
	ProcessServices::Stop();
}
