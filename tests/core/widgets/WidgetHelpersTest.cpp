/*
 * Tries the helpers for layouts, lists, combo boxes, tool tips, windows and file pickers on small
 * widget trees. Deletion is watched through QPointers, which turn null when their object dies. A
 * file picker blocks in a modal dialog, so the answer is set up before the picker is called and
 * runs while the dialog is open. The pickers remember folders between calls, so the steps of that
 * test depend on their order.
 */
#include "FileDialogs.h"
#include "LocalRunEnvironment.h"
#include "ShownText.h"
#include "WidgetHelpers.h"
#include "WidgetTestHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A column of three labels in a parent widget, watched for deletion.
struct ThreeLabels {
	ThreeLabels()
	{
		// The parent widget owns the layout and the labels, so a label taken out of the layout
		// stays alive until the parent goes.
		layout = new QVBoxLayout(&parent);
		for (int i = 0; i < 3; i++) {
			auto *label = new QLabel(QString::number(i), &parent);
			layout->addWidget(label);
			labels.push_back(label);
		}
		// The stretch is a layout item too, so a full column counts 4 and not 3.
		layout->addStretch();
	}
	QWidget parent;
	QVBoxLayout *layout;
	std::vector<QPointer<QLabel>> labels;
};

// Answers the next modal file dialog: checks where it opened, then picks files or cancels.
void AnswerFileDialog(const std::function<void(QFileDialog *)> &answer)
{
	OnNextModal<QFileDialog>(answer);
}

} // namespace

TEST(WidgetHelpers, PixelSizeRoundsHalfUp)
{
	QWidget widget;
	widget.resize(101, 51);
	const double ratio = widget.devicePixelRatioF();
	// The odd sizes make halves appear: at a ratio of 1.5, 101 gives 151.5 and rounds to 152, and
	// 51 gives 76.5 and rounds to 77.
	EXPECT_EQ(GetWidgetPixelSize(&widget),
		  QSize(int(101 * ratio + 0.5), int(51 * ratio + 0.5)));
}

TEST(WidgetHelpers, DeleteLayoutWidgetRemovesOnlyThatWidget)
{
	// Takes the first, middle and last label in turn, each from a fresh column.
	for (int which = 0; which < 3; which++) {
		ThreeLabels column;
		DeleteLayoutWidget(column.layout, column.labels[which]);
		// No event loop runs in between, so the widget has to be deleted at once and not by
		// deleteLater().
		EXPECT_TRUE(column.labels[which].isNull()) << which;
		EXPECT_EQ(column.layout->count(), 3) << which; // two labels and the stretch
		for (int other = 0; other < 3; other++) {
			if (other == which)
				continue;
			ASSERT_FALSE(column.labels[other].isNull());
			EXPECT_GE(column.layout->indexOf(column.labels[other]), 0) << which;
		}
	}
	// A widget from elsewhere leaves the layout and the widget as they are.
	ThreeLabels column;
	// It has the same parent as the labels but is not in the layout, so a shared parent must not
	// be enough to get it deleted.
	QPointer<QLabel> stranger = new QLabel(&column.parent);
	DeleteLayoutWidget(column.layout, stranger);
	EXPECT_FALSE(stranger.isNull());
	EXPECT_EQ(column.layout->count(), 4);
}

TEST(WidgetHelpers, RemoveAndClearLayoutWidgets)
{
	ThreeLabels removed;
	RemoveLayoutWidgets(removed.layout);
	// Zero means that the stretch is gone as well as the labels.
	EXPECT_EQ(removed.layout->count(), 0);
	for (auto &label : removed.labels)
		EXPECT_TRUE(label.isNull());

	ThreeLabels cleared;
	// Unlike RemoveLayoutWidgets, this only empties the layout; the labels live on under their
	// parent.
	ClearLayoutWidgets(cleared.layout);
	EXPECT_EQ(cleared.layout->count(), 0);
	for (auto &label : cleared.labels) {
		ASSERT_FALSE(label.isNull());
		EXPECT_EQ(label->parentWidget(), &cleared.parent);
	}
}

TEST(WidgetHelpers, ListWidgetHelpers)
{
	QListWidget list;
	std::vector<QPointer<QLabel>> rowWidgets;
	for (int i = 0; i < 4; i++) {
		auto *item = new QListWidgetItem(QString::number(i), &list);
		auto *label = new QLabel(QString("row %1").arg(i));
		list.setItemWidget(item, label);
		rowWidgets.push_back(label);
	}
	list.setCurrentRow(2);

	// The row's widget is deleted, but the item passes to the caller, who has to delete it. A row
	// out of range gives null.
	QListWidgetItem *taken = TakeListItem(&list, 1);
	ASSERT_TRUE(taken);
	EXPECT_EQ(taken->text(), "1");
	EXPECT_TRUE(rowWidgets[1].isNull());
	EXPECT_EQ(list.count(), 3);
	delete taken;
	EXPECT_EQ(TakeListItem(&list, 7), nullptr);

	// Rows 0, 2 and 3 are left at this point, so this removes the one labelled "0". A null item is
	// ignored.
	DeleteListItem(&list, list.item(0));
	EXPECT_TRUE(rowWidgets[0].isNull());
	EXPECT_EQ(list.count(), 2);
	DeleteListItem(&list, nullptr);

	ClearListWidget(&list);
	EXPECT_EQ(list.count(), 0);
	EXPECT_EQ(list.currentItem(), nullptr);
	EXPECT_TRUE(rowWidgets[2].isNull());
	EXPECT_TRUE(rowWidgets[3].isNull());
}

TEST(WidgetHelpers, ComboBoxesGetAListWidgetDropDown)
{
	QWidget parent;
	QComboBox *named = CreateListViewComboBox(&parent, "channels");
	EXPECT_EQ(named->objectName(), "channels");
	EXPECT_EQ(named->parentWidget(), &parent);
	// The combo box and its list share one model, so an entry added through the box shows up as an
	// item of the list.
	auto *list = qobject_cast<QListWidget *>(named->view());
	ASSERT_TRUE(list);
	named->addItem("100001");
	EXPECT_EQ(list->count(), 1);
	EXPECT_EQ(list->item(0)->text(), "100001");

	EXPECT_TRUE(CreateListViewComboBox(&parent, "")->objectName().isEmpty());

	QComboBox attached(&parent);
	AttachListViewToComboBox(&attached);
	ASSERT_TRUE(qobject_cast<QListWidget *>(attached.view()));
	EXPECT_FALSE(attached.view()->testAttribute(Qt::WA_MacShowFocusRect));
}

// Text from the room as a tool tip reads as typed; text without markup is left as it is.
// As a button's, menu entry's or tab's text, no '&' becomes a shortcut.
TEST(WidgetHelpers, RoomTextAsToolTipAndButtonText)
{
	// The added names cover text without markup, a typed entity and a lone angle bracket.
	for (const QString &name : MarkupNames() + QStringList{"Ann", "a &amp; b", "x < y"}) {
		EXPECT_EQ(ShownText(PlainToolTip(name)), name) << name.toStdString();
		EXPECT_TRUE(QKeySequence::mnemonic(PlainButtonText(name)).isEmpty())
		    << name.toStdString();
	}
	EXPECT_EQ(PlainToolTip("Ann"), "Ann");
	EXPECT_EQ(PlainToolTip(QString()), QString());
	// Each ampersand is doubled, because Qt shows "&&" as one: a single one becomes two, and two
	// become four. The last check proves that the raw text does yield a shortcut, so the empty
	// results above mean something.
	EXPECT_EQ(PlainButtonText("Tom &Jerry && Co"), "Tom &&Jerry &&&& Co");
	EXPECT_FALSE(QKeySequence::mnemonic("Tom &Jerry").isEmpty())
	    << "the case the helper is for";
}

TEST(WidgetHelpers, RepolishAndTopLevelParent)
{
	QWidget window;
	QWidget middle(&window);
	QLabel label(&middle);
	EXPECT_EQ(GetTopLevelParent(&label), &window);
	EXPECT_EQ(GetTopLevelParent(&window), &window);
	EXPECT_EQ(GetTopLevelParent(nullptr), nullptr);

	// A property rule of the theme applies once the widget is polished again.
	label.setStyleSheet("QLabel[live=\"true\"] { color: #ff0000; }");
	// Polished first while the property is unset, so the red can only come from the second polish.
	// Setting a property does not make Qt apply the style sheet again.
	label.ensurePolished();
	label.setProperty("live", true);
	RepolishWidget(&label);
	EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor("#ff0000"));
}

TEST(WidgetHelpers, AlwaysOnTopKeepsTheWindowShown)
{
	QWidget window;
	window.setGeometry(100, 100, 320, 200);
	window.show();
	EXPECT_FALSE(IsAlwaysOnTop(&window));
	// Qt hides a window when its flags change, so the helper has to show it again, and must not
	// leave the show-without-activating attribute set.
	SetAlwaysOnTop(&window, true);
	EXPECT_TRUE(IsAlwaysOnTop(&window));
	EXPECT_TRUE(window.isVisible());
	EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
	SetAlwaysOnTop(&window, false);
	EXPECT_FALSE(IsAlwaysOnTop(&window));
	EXPECT_TRUE(window.isVisible());

	QWidget hidden;
	// A window that was hidden before must not appear because of the flag.
	SetAlwaysOnTop(&hidden, true);
	EXPECT_TRUE(IsAlwaysOnTop(&hidden));
	EXPECT_FALSE(hidden.isVisible());
}

TEST(WidgetHelpers, FilePickersRememberTheirOwnFolders)
{
	QTemporaryDir images;
	QTemporaryDir media;
	QString image = images.filePath("slide.png");
	QString clip = media.filePath("clip.mp4");
	// The files are empty but have to exist, since the dialog accepts only existing files when
	// opening.
	QFile(image).open(QIODevice::WriteOnly);
	QFile(clip).open(QIODevice::WriteOnly);

	// The first pick opens at the home folder; cancelling keeps it.
	AnswerFileDialog([](QFileDialog *dialog) {
		EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
		dialog->reject();
	});
	EXPECT_EQ(OpenImageFileDialog(nullptr), "");

	AnswerFileDialog([&](QFileDialog *dialog) {
		EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
		dialog->setDirectory(images.path());
		dialog->selectFile(image);
		// accept() is protected in QFileDialog, so it is called by name through the meta-object.
		QMetaObject::invokeMethod(dialog, "accept");
	});
	EXPECT_EQ(OpenImageFileDialog(nullptr), image);

	// The next image pick opens where the last image lies; the media picker has its own.
	AnswerFileDialog([&](QFileDialog *dialog) {
		EXPECT_EQ(dialog->directory().absolutePath(), images.path());
		dialog->reject();
	});
	EXPECT_EQ(OpenImageFileDialog(nullptr), "");

	AnswerFileDialog([&](QFileDialog *dialog) {
		// An image was picked just before, so opening at home shows that the media picker does not
		// use the image picker's folder.
		EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
		ASSERT_FALSE(dialog->nameFilters().isEmpty());
		EXPECT_TRUE(dialog->nameFilters().first().startsWith("All Media Files (*.mp4"));
		dialog->setDirectory(media.path());
		dialog->selectFile(clip);
		QMetaObject::invokeMethod(dialog, "accept");
	});
	EXPECT_EQ(OpenMediaFilesDialog(nullptr), QStringList{clip});

	// A folder that is gone since: home again.
	ASSERT_TRUE(media.remove());
	AnswerFileDialog([&](QFileDialog *dialog) {
		EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
		dialog->reject();
	});
	EXPECT_TRUE(OpenMediaFilesDialog(nullptr).isEmpty());

	// The documents' picker too opens at home first, and then where the last one lay.
	AnswerFileDialog([&](QFileDialog *dialog) {
		// The image picker already remembers this folder, so starting at home shows that documents
		// have a memory of their own.
		EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
		dialog->setDirectory(images.path());
		dialog->selectFile(image);
		QMetaObject::invokeMethod(dialog, "accept");
	});
	EXPECT_EQ(OpenDocumentFilesDialog(nullptr, " (*.pdf);;", "(*.png)"), QStringList{image});
	AnswerFileDialog([&](QFileDialog *dialog) {
		EXPECT_EQ(dialog->directory().absolutePath(), images.path());
		dialog->reject();
	});
	EXPECT_TRUE(OpenDocumentFilesDialog(nullptr, " (*.pdf);;", "(*.png)").isEmpty());
}

// A local run (scripts/run.sh) moves HOME for the web engine: the pickers still open in
// the user's own home, not in the run's folder.
TEST(WidgetHelpers, FilePickersOpenInTheUsersOwnHomeInALocalRun)
{
	QTemporaryDir dir;
	const QString home = dir.filePath("home");
	const QString state = dir.filePath("state");
	ASSERT_TRUE(QDir().mkpath(state + "/nssdb"));
	ASSERT_TRUE(QDir().mkpath(home));
	LocalRunEnvironment run(state, LocalRunEnvironment::LoginShell(home));
	// Makes sure HOME really has moved: a picker that simply asked for QDir::homePath() would now
	// open in the run's folder and fail below.
	ASSERT_EQ(QDir::homePath(), state + "/web-home");

	const std::function<void()> pickers[] = {
	    [] { OpenImageFileDialog(nullptr); },
	    [] { OpenMediaFilesDialog(nullptr); },
	    [] { OpenDocumentFilesDialog(nullptr, " (*.pdf);;", "(*.png)"); },
	};
	for (const auto &pick : pickers) {
		// Compared only after the picker returns; if no dialog came up it stays empty and the
		// check fails.
		QString opened;
		AnswerFileDialog([&](QFileDialog *dialog) {
			opened = dialog->directory().absolutePath();
			dialog->reject();
		});
		pick();
		EXPECT_EQ(opened.toStdString(), home.toStdString());
	}
}
