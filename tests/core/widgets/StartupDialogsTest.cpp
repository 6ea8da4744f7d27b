/*
 * Tests the dialogs for a software update and for the user agreement, mostly with real mouse
 * clicks. The update tests script a local service, let the dialog download a package and compare
 * its pages, progress, result and the file in Downloads. Page 0 offers the update, page 1
 * downloads and page 2 shows a failure. Where a call blocks in a modal dialog, the answer is set
 * up with OnNextModal beforehand, because the test cannot go on until that dialog has closed.
 */
#include "BasicMsgBox.h"
#include "BasicSoftwareUpdate.h"
#include "BasicUserAgreementDialog.h"
#include "CustomTitle.h"
#include "EventLoopWait.h"
#include "OBSApp.h"
#include "UpdateDialogFixture.h"
#include "WidgetTestHelpers.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

#include <util/config-file.h>

#include <algorithm>

using SoftwareUpdateTest = UpdateDialogFixture;

TEST_F(SoftwareUpdateTest, DownloadMovesTheBarThenShowsTheFolderWithoutStartingThePackage)
{
	Create();
	EXPECT_EQ(Page(), 0);
	const QString offer = dialog->findChild<QTextEdit *>("versionText")->toPlainText();
	EXPECT_TRUE(offer.contains("4.4.0")) << offer.toStdString();
	EXPECT_TRUE(offer.contains("A new whiteboard.")) << offer.toStdString();

	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	EXPECT_EQ(Page(), 1);
	EXPECT_EQ(dialog->findChild<QLabel *>("pathLabel")->toolTip(), PackagePath());
	ASSERT_TRUE(WaitFor([&] { return finished != -1; }, 20000));
	EXPECT_EQ(finished, QDialog::Accepted);

	// The bar went up step by step on its way to 100.
	std::vector<int> between;
	// Counts the values strictly between 0 and 100. At least three of them show that the bar moved
	// during the download and did not jump to the end, and the sorted order shows that it never
	// went back.
	std::copy_if(progress.begin(), progress.end(), std::back_inserter(between),
		     [](int value) { return value > 0 && value < 100; });
	EXPECT_GE(between.size(), 3u);
	EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
	EXPECT_EQ(Progress(), 100);
	EXPECT_EQ(dialog->findChild<QLabel *>("progressLabel")->text(), "100%");

	// The whole package, not made executable, its folder shown and nothing started.
	QFileInfo package(PackagePath());
	EXPECT_EQ(package.size(), 2 * 1024 * 1024);
	EXPECT_FALSE(package.isExecutable());
	// The opener records what the dialog asks the desktop to open. The single entry is the folder,
	// so the package itself was not opened.
	ASSERT_EQ(opener.opened.size(), 1u);
	EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(home.filePath("Downloads")));
}

TEST_F(SoftwareUpdateTest, FailedDownloadRetriesOrGivesUp)
{
	// The rule fails only the first package request, so the retry gets the regular package. That
	// makes the two requests counted further down.
	service.AddRule({{"listener", "download"}, {"path_regex", "/rc/.*"}, {"status", 500}, {"times", 1}});
	Create();
	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	ASSERT_TRUE(WaitFor([&] { return Page() == 2; }, 10000));
	EXPECT_FALSE(QFileInfo::exists(PackagePath()));
	EXPECT_EQ(finished, -1);

	QTest::mouseClick(Retry(), Qt::LeftButton);
	EXPECT_EQ(Page(), 1);
	ASSERT_TRUE(WaitFor([&] { return finished != -1; }, 20000));
	EXPECT_EQ(finished, QDialog::Accepted);
	EXPECT_TRUE(QFileInfo::exists(PackagePath()));
	EXPECT_EQ(PackageRequests(), 2);

	// Giving up after a failure goes on to the sign-in (the dialog ends rejected), unless
	// the service marked the update as required: then the start ends (accepted).
	for (bool required : {false, true}) {
		SCOPED_TRACE(required ? "required" : "optional");
		// Each round starts afresh: the old dialog, its result and the package from the round
		// before would otherwise pass for results of this one.
		delete dialog.data();
		finished = -1;
		QFile::remove(PackagePath());
		// Sets the default of the option and not a user value, since libobs does not write
		// defaults to the config file.
		config_set_default_bool(App()->GetGlobalConfig(), "General", "UpdateRequired",
					required);
		service.AddRule({{"listener", "download"},
				 {"path_regex", "/rc/.*"},
				 {"status", 404},
				 {"times", 1}});
		Create();
		QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
		ASSERT_TRUE(WaitFor([&] { return Page() == 2; }, 10000));
		EXPECT_EQ(dialog->findChild<QLabel *>("errorLabel")->text(),
			  QTStr("Basic.SoftUpdate.UpdateFaild"));
		EXPECT_TRUE(Retry()->isVisible());
		QTest::mouseClick(GiveUp(), Qt::LeftButton);
		EXPECT_EQ(finished, required ? QDialog::Accepted : QDialog::Rejected);
		// The one entry comes from the successful retry above, so giving up opened no folder.
		EXPECT_TRUE(opener.opened.size() == 1u);
	}
	// The config is shared by the whole test program, so the option is set back for the tests that
	// follow.
	config_set_default_bool(App()->GetGlobalConfig(), "General", "UpdateRequired", false);
}

// A package offered only over plain HTTP is not fetched: the dialog says why, and only
// Give up is left.
TEST_F(SoftwareUpdateTest, APackageOfferedOnlyOverHttpIsNotFetched)
{
	// A fatal assertion inside a helper only leaves the helper. The macro makes it end this test
	// too.
	ASSERT_NO_FATAL_FAILURE(OfferPlainPackage());
	Create();
	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	ASSERT_TRUE(WaitFor([&] { return Page() == 2; }, 10000));
	EXPECT_EQ(dialog->findChild<QLabel *>("errorLabel")->text(),
		  QTStr("Basic.SoftUpdate.NotSecure"));
	EXPECT_FALSE(Retry()->isVisible());
	EXPECT_TRUE(GiveUp()->isVisible());
	// Nothing reached the plain listener, nothing landed in Downloads.
	HandlePostedEvents();
	EXPECT_EQ(PackageRequests(), 0);
	EXPECT_FALSE(QFileInfo::exists(PackagePath()));
	QTest::mouseClick(GiveUp(), Qt::LeftButton);
	EXPECT_EQ(finished, QDialog::Rejected);
}

TEST_F(SoftwareUpdateTest, ClosingDuringTheDownloadAsksFirst)
{
	// Sends the package in pieces with 150 ms between them, so that the download is still running
	// when the dialog is closed.
	SetPackage({{"interval_ms", 150}});
	Create();
	QTest::mouseClick(Button("updateButton"), Qt::LeftButton);
	ASSERT_TRUE(WaitFor([&] { return Progress() > 0; }, 10000));

	// Keep downloading: the dialog stays and the bar goes on.
	OnNextModal<BasicMsgBox>([](BasicMsgBox *box) { box->reject(); });
	// close() returns only after the question has been answered, so the handler above had to be
	// set first. Rejecting the box means going on with the download.
	dialog->close();
	EXPECT_TRUE(dialog->isVisible());
	const int before = Progress();
	ASSERT_TRUE(WaitFor([&] { return Progress() > before; }, 10000));

	// Stop: the download ends at once, the dialog ends rejected and leaves no file.
	OnNextModal<BasicMsgBox>([](BasicMsgBox *box) { box->accept(); });
	dialog->close();
	EXPECT_EQ(finished, QDialog::Rejected);
	EXPECT_LT(Progress(), 100);
	// The worker has ended with the close; what it handed over before is handled now.
	ASSERT_TRUE(HandlePostedEvents());
	EXPECT_FALSE(QFileInfo::exists(PackagePath()));
	EXPECT_TRUE(opener.opened.empty());
}

TEST_F(SoftwareUpdateTest, ProgressWithoutATotalLeavesTheBar)
{
	Create();
	// 50 of 200 bytes is 25 percent. The second call has a total of 0, from which no percentage
	// can be worked out, so the bar stays at 25 while the label reads 0%.
	dialog->OnDownloadProcess(50, 200);
	EXPECT_EQ(Progress(), 25);
	dialog->OnDownloadProcess(10, 0);
	EXPECT_EQ(Progress(), 25);
	EXPECT_EQ(dialog->findChild<QLabel *>("progressLabel")->text(), "0%");
}

TEST_F(SoftwareUpdateTest, CheckOffersOnlyANewerVersion)
{
	auto offered = [] {
		for (QWidget *window : QApplication::topLevelWidgets())
			if (qobject_cast<BasicSoftwareUpdate *>(window) && window->isVisible())
				return true;
		return false;
	};
	// The running version: nothing is offered.
	EXPECT_EQ(BasicSoftwareUpdate::CheckForUpdate(), 0);
	EXPECT_FALSE(offered());

	SetPackage({{"needUpdate", true}});
	OnNextModal<BasicSoftwareUpdate>([](BasicSoftwareUpdate *window) {
		QTest::mouseClick(window->findChild<QPushButton *>("updateLaterButton"), Qt::LeftButton);
	});
	EXPECT_EQ(BasicSoftwareUpdate::CheckForUpdate(), 0);

	OnNextModal<BasicSoftwareUpdate>([](BasicSoftwareUpdate *window) {
		QTest::mouseClick(window->findChild<QPushButton *>("updateButton"), Qt::LeftButton);
	});
	EXPECT_EQ(BasicSoftwareUpdate::CheckForUpdate(), 1);
	EXPECT_TRUE(QFileInfo::exists(PackagePath()));

	// A failed download of an optional update given up: the start goes on.
	QFile::remove(PackagePath());
	service.AddRule(
	    {{"listener", "download"}, {"path_regex", "/rc/.*"}, {"status", 500}, {"times", 1}});
	// This handler runs while CheckForUpdate is still inside the modal dialog. Its WaitFor keeps
	// handling events, so the download can fail and page 2 can appear before Cancel is clicked.
	OnNextModal<BasicSoftwareUpdate>([this](BasicSoftwareUpdate *window) {
		QTest::mouseClick(window->findChild<QPushButton *>("updateButton"), Qt::LeftButton);
		auto *pages = window->findChild<QStackedWidget *>("stackedWidget");
		ASSERT_TRUE(WaitFor([&] { return pages->currentIndex() == 2; }, 10000));
		QTest::mouseClick(window->findChild<QDialogButtonBox *>("buttonBox")
				      ->button(QDialogButtonBox::Cancel),
				  Qt::LeftButton);
	});
	EXPECT_EQ(BasicSoftwareUpdate::CheckForUpdate(), 0);
	EXPECT_FALSE(QFileInfo::exists(PackagePath()));

	service.AddRule({{"path", "/live/custom/get-version-json"}, {"status", 503}});
	EXPECT_EQ(BasicSoftwareUpdate::CheckForUpdate(), 3);
	EXPECT_FALSE(offered());
}

TEST(UserAgreementDialog, AgreeDisagreeAndLinks)
{
	const QUrl page = QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/ua.html");
	struct Case {
		const char *button;
		int result;
	} const cases[] = {{"Ok", 1}, {"Cancel", 0}};
	for (const Case &c : cases) {
		auto *dialog = new BasicUserAgreementDialog();
		dialog->SetContent(page);
		EXPECT_EQ(dialog->windowTitle(), QTStr("Basic.UserAgreementDialog.Title"));
		EXPECT_TRUE(dialog->findChild<QTextBrowser *>("textBrowser")
				->toPlainText()
				.contains("KorvoLive User Agreement"));
		// Only the two buttons leave it.
		EXPECT_TRUE(dialog->findChild<CustomTitle *>()->findChild<QPushButton *>("close")->isHidden());
		// The name is copied into the lambda, which runs later, inside exec().
		const char *button = c.button;
		OnNextModal<BasicUserAgreementDialog>([button](BasicUserAgreementDialog *window) {
			QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
		});
		EXPECT_EQ(dialog->exec(), c.result) << c.button;
		delete dialog;
	}

	// A link opens in the desktop's browser; the agreement stays.
	DesktopOpener opener;
	// Takes over https links for the whole program, so that the click reaches the opener's Open
	// slot and no browser starts.
	QDesktopServices::setUrlHandler("https", &opener, "Open");
	BasicUserAgreementDialog dialog;
	dialog.SetContent(page);
	dialog.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
	auto *browser = dialog.findChild<QTextBrowser *>("textBrowser");
	QTextCursor link = browser->document()->find("privacy policy");
	ASSERT_FALSE(link.isNull());
	// find() returns a cursor with the phrase selected. Setting its position two characters in
	// drops the selection and puts the point to click inside the link, clear of its edge.
	link.setPosition(link.selectionStart() + 2);
	browser->setTextCursor(link);
	// Scrolling comes before cursorRect(), which gives viewport coordinates that change with the
	// scroll position. The mouse events go to the viewport for the same reason.
	browser->ensureCursorVisible();
	const QPoint at = browser->cursorRect(link).center();
	QTest::mousePress(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
	QTest::mouseRelease(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
	// The handler is removed before the assertions, so that an early return cannot leave the
	// program with a handler pointing to the destroyed local opener.
	QDesktopServices::unsetUrlHandler("https");
	ASSERT_EQ(opener.opened.size(), 1u);
	EXPECT_EQ(opener.opened[0], QUrl("https://www.korvolive.example/privacy"));
	// The browser must still show the agreement: the link went to the desktop and was not loaded
	// in its place.
	EXPECT_EQ(browser->source(), page);
}
