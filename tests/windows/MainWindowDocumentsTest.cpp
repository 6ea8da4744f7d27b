#include "DocManagerDialog.h"
#include "DocRowRecord.h"
#include "DocumentViewWidget.h"
#include "EventLoopWait.h"
#include "MainWindowTest.h"
#include "PointerDrag.h"
#include "SourceControlWidget.h"
#include "ToolButton.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

#include <functional>

#include <enginekit/EngineHelpers.h>
#include <enginekit/EngineSourceIds.h>

namespace
{

// The document manager of the live helper: its button and the add menu open it, and a
// document applied there goes into the preview's document source and into the document
// player, which follow the same announcement.
class MainWindowDocumentsTest : public MainWindowTest
{
protected:
	QString WritePdf(const QString &name, int pages)
	{
		QByteArray pdf = "%PDF-1.4\n";
		for (int page = 0; page < pages; page++)
			pdf += QByteArray::number(page + 3) + " 0 obj << /Type /Page >> endobj\n";
		const QString path = files.filePath(name);
		QFile file(path);
		EXPECT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(pdf + "%%EOF\n");
		return path;
	}
};

TEST_F(MainWindowDocumentsTest, ADroppedDocumentIsUploadedAndAppliedIntoThePreviewAndThePlayer)
{
	service.Admin("POST", "/admin/documents/settings", QJsonObject{{"convert_delay_ms", 0}});
	OpenWindow();
	DocumentViewWidget player;
	const QString path = WritePdf("Lesson plan.pdf", 2);
	const QString fileId =
	    QString::fromStdString(GetFileMd5(path.toStdString(), true)) + "100001common";

	QString status;
	WhenShown<DocManagerDialog>([&](DocManagerDialog *dialog) {
		DropLocalFiles(dialog, {path}, QPoint(dialog->width() / 2, 200));
		const bool ready = ProcessEventsUntil(
		    [&] {
			    // Ready, and its row in view with its buttons.
			    const DocRowRecord *row = dialog->Row(fileId);
			    return row && row->HasWidgets() && row->StatusText() == "Ready";
		    },
		    20000);
		if (!ready) {
			ADD_FAILURE() << "the document did not get ready";
			dialog->close();
			return;
		}
		dialog->Row(fileId)->applyButton->click();
		// The dialog hides once the pages are there, which ends its modal run.
		ProcessEventsUntil([&] { return !dialog->isVisible(); }, 20000);
		status = dialog->Row(fileId)->StatusText();
		if (dialog->isVisible())
			dialog->close();
	});
	window->findChild<ToolButton *>("addDocument")->click();
	EXPECT_EQ(status, "Pages loaded");

	// The preview's document source shows it.
	ASSERT_TRUE(ProcessEventsUntil([&] {
		return bool(window->SourceControl()->FindSceneItemByKind(EngineSourceIds::Document,
									 false));
	}));
	OBSSceneItem item =
	    window->SourceControl()->FindSceneItemByKind(EngineSourceIds::Document, false);
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	EXPECT_EQ(QString::fromUtf8(obs_data_get_string(settings, "file_id")), fileId);
	EXPECT_EQ(obs_data_get_int(settings, "doc_count"), 2);
	// Its first page picture is drawn, not the white board that stands in while it is missing.
	obs_source_t *document = obs_sceneitem_get_source(item);
	EXPECT_TRUE(ProcessEventsUntil([&] { return obs_source_get_width(document) == 960; }))
	    << obs_source_get_width(document);

	// So does the player, in a tab of its own.
	auto *tabs = player.findChild<QTabBar *>("tabDocBarRudorEruza");
	ASSERT_EQ(tabs->count(), 2);
	EXPECT_EQ(tabs->tabText(1), "Lesson plan.pdf");
	EXPECT_EQ(tabs->currentIndex(), 1);
	EXPECT_EQ(player.findChild<QListWidget *>("previewDocList")->count(), 2);
}

// The channel's demo document applied while the preview's document item is hidden shows
// the item; deleted while on screen, it leaves the item (the preview and the live picture),
// also after the next start.
TEST_F(MainWindowDocumentsTest, AnAppliedDocumentShowsAndADeletedOneLeavesThePicture)
{
	const QString fileId = "demo-alone-welcome";
	OpenWindow();
	auto documentItem = [&] {
		return window->SourceControl()->FindSceneItemByKind(EngineSourceIds::Document,
								    false);
	};
	auto shownFileId = [&] {
		OBSSceneItem item = documentItem();
		OBSDataAutoRelease settings =
		    item ? obs_source_get_settings(obs_sceneitem_get_source(item)) : nullptr;
		return settings ? QString::fromUtf8(obs_data_get_string(settings, "file_id"))
				: QString("<no item>");
	};
	// Applies the document in the manager, then runs the rest on the open dialog.
	auto apply = [&](const std::function<void(DocManagerDialog *)> &then) {
		bool applied = false;
		WhenShown<DocManagerDialog>([&](DocManagerDialog *dialog) {
			applied = ProcessEventsUntil(
			    [&] {
				    const DocRowRecord *row = dialog->Row(fileId);
				    return row && row->HasWidgets() && row->applyButton->isVisible() &&
					   row->applyButton->isEnabled();
			    },
			    20000);
			if (applied) {
				dialog->Row(fileId)->applyButton->click();
				applied = ProcessEventsUntil(
				    [&] { return shownFileId() == fileId; }, 20000);
			}
			if (applied && then)
				then(dialog);
			if (dialog->isVisible())
				dialog->close();
		});
		window->findChild<ToolButton *>("addDocument")->click();
		return applied;
	};

	ASSERT_TRUE(apply(nullptr)) << "the demo document was not applied";
	OBSSceneItem item = documentItem();
	obs_sceneitem_set_visible(item, false);
	obs_sceneitem_select(item, false);
	ASSERT_TRUE(apply([&](DocManagerDialog *dialog) {
		// The page download done, the dialog hides on its own.
		ProcessEventsUntil([&] { return !dialog->isVisible(); }, 20000);
	}));
	EXPECT_TRUE(obs_sceneitem_visible(item)) << "the document went into a hidden item";
	EXPECT_TRUE(obs_sceneitem_selected(item));
	EXPECT_EQ(window->SourceControl()->GetSelectedSceneItem(), item);

	// Deleted in the manager while the item shows it.
	bool removed = false;
	WhenShown<DocManagerDialog>([&](DocManagerDialog *dialog) {
		// The row in view with its buttons.
		ProcessEventsUntil(
		    [&] { return dialog->Row(fileId) && dialog->Row(fileId)->HasWidgets(); }, 20000);
		const DocRowRecord *row = dialog->Row(fileId);
		if (row && row->HasWidgets()) {
			row->deleteButton->click();
			row->confirmButton->click();
			removed = ProcessEventsUntil([&] { return !dialog->Row(fileId); }, 20000);
		}
		dialog->close();
	});
	window->findChild<ToolButton *>("addDocument")->click();
	ASSERT_TRUE(removed);
	EXPECT_TRUE(ProcessEventsUntil([&] { return shownFileId() == "empty"; }))
	    << shownFileId().toStdString();
	OBSDataAutoRelease settings = obs_source_get_settings(obs_sceneitem_get_source(item));
	EXPECT_EQ(obs_data_get_int(settings, "doc_count"), 0);
	EXPECT_STREQ(obs_data_get_string(settings, "local_file"), "");
	// The white board stands in for the page picture.
	obs_source_t *document = obs_sceneitem_get_source(item);
	EXPECT_TRUE(ProcessEventsUntil([&] { return obs_source_get_width(document) == 1920; }))
	    << obs_source_get_width(document);
	item = nullptr;

	CloseWindow();
	QFile collection(CollectionPath());
	ASSERT_TRUE(collection.open(QIODevice::ReadOnly));
	EXPECT_FALSE(collection.readAll().contains(fileId.toUtf8()));
	SignIn();
	OpenWindow();
	EXPECT_EQ(shownFileId(), "empty");
}

TEST_F(MainWindowDocumentsTest, TheAddMenusDocumentEntryOpensTheSameDialog)
{
	OpenWindow();
	QPointer<DocManagerDialog> first;
	WhenShown<DocManagerDialog>([&](DocManagerDialog *dialog) {
		first = dialog;
		dialog->close();
	});
	ChooseFromMenu(KindName("document_source"));
	QMetaObject::invokeMethod(window, "OnAddSourcesMenu", Q_ARG(QPoint, QPoint(900, 300)));
	ASSERT_TRUE(first);
	EXPECT_EQ(first->parentWidget(), window.data());

	QPointer<DocManagerDialog> second;
	WhenShown<DocManagerDialog>([&](DocManagerDialog *dialog) {
		second = dialog;
		dialog->close();
	});
	window->findChild<ToolButton *>("addDocument")->click();
	EXPECT_EQ(second, first);
}

} // namespace
