/*
 * Edits the recording choices of the engine profile. Load fills the controls and disables those
 * that must not change while video or streaming runs; each slot then stores its value and saves at
 * once. Folder problems pass through ShowFolderProblem, both for the stored folder on load and for
 * a new one before it is stored.
 */
#include "RecordSettingsPage.h"
#include "ui_RecordSettingsPage.h"
#include "DesktopOpen.h"
#include "OBSApp.h"
#include "RecordFolderCheck.h"
#include "SettingsContext.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QUrl>

RecordSettingsPage::RecordSettingsPage(SettingsStore &store, QWidget *parent)
    : QWidget(parent), ui(new Ui::RecordSettingsPage), store(store)
{
	ui->setupUi(this);
	ui->recordButton->setToolTip(QTStr("RecordWhenStreamingTip"));
}

RecordSettingsPage::~RecordSettingsPage()
{
	delete ui;
}

void RecordSettingsPage::Load(const SettingsContext &context)
{
	// Stored() tells a default from a choice: String returns a path in both cases.
	const QString folder = QString::fromStdString(store.String("SimpleOutput", "FilePath"));
	// The default folder (the user's Videos) is made when it is missing; a folder the host
	// chose is not made again: the page says it is gone.
	if (!folder.isEmpty() && !store.Stored("SimpleOutput", "FilePath") &&
	    !QFileInfo::exists(folder))
		QDir().mkpath(folder);
	ui->savePathEdit->setText(folder);
	ShowFolderProblem(folder);
	// "mp4" exactly; any other value records FLV.
	const bool mp4 = store.String("SimpleOutput", "RecFormat") == "mp4";
	ui->mp4Radio->setChecked(mp4);
	ui->flvRadio->setChecked(!mp4);
	ui->recordButton->setChecked(store.Bool("BasicWindow", "RecordWhenStreaming"));
	// Tied to streaming alone, while the folder and format below are locked whenever any output or
	// encoder takes video.
	ui->recordButton->setEnabled(!context.streamingActive);

	// A running encoder keeps its file.
	for (QWidget *widget : {static_cast<QWidget *>(ui->changeButton),
				static_cast<QWidget *>(ui->openButton),
				static_cast<QWidget *>(ui->flvRadio), static_cast<QWidget *>(ui->mp4Radio)})
		widget->setEnabled(!context.videoActive);
	// Disables the whole page, whatever was enabled above, as nothing could be stored.
	if (!store.HasProfile())
		setEnabled(false);
}

void RecordSettingsPage::on_recordButton_clicked()
{
	store.SetBool("BasicWindow", "RecordWhenStreaming", ui->recordButton->isChecked());
	store.Save();
}

void RecordSettingsPage::on_changeButton_clicked()
{
	const QString folder = QFileDialog::getExistingDirectory(
	    this, QTStr("Basic.Settings.Output.SelectDirectory"), ui->savePathEdit->text(),
	    QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
	// Cancelling the dialog returns an empty path, which must not replace the stored folder.
	if (folder.isEmpty())
		return;
	// Refused here, before a live would fail on it.
	if (!ShowFolderProblem(folder))
		return;
	ui->savePathEdit->setText(folder);
	store.SetString("SimpleOutput", "FilePath", folder.toStdString());
	store.Save();
}

void RecordSettingsPage::on_openButton_clicked()
{
	const QString folder = ui->savePathEdit->text();
	if (!folder.isEmpty())
		OpenOnDesktop(QUrl::fromLocalFile(folder), window());
}

void RecordSettingsPage::on_flvRadio_clicked()
{
	SetFormat("flv");
}

void RecordSettingsPage::on_mp4Radio_clicked()
{
	SetFormat("mp4");
}

void RecordSettingsPage::SetFormat(const char *format)
{
	store.SetString("SimpleOutput", "RecFormat", format);
	store.Save();
}

// An empty folder counts as no problem, so the line is hidden and the result is true.
bool RecordSettingsPage::ShowFolderProblem(const QString &folder)
{
	const QString problem = RecordFolderProblem(folder);
	ui->savePathProblem->setText(problem);
	ui->savePathProblem->setVisible(!problem.isEmpty());
	return problem.isEmpty();
}
