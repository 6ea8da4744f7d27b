/*
 * Builds the settings dialog in one pass: the context is read, the store is opened for its output
 * mode, and the four pages are created, stacked in the order of Page and, except for the version
 * page, loaded from the context.
 */
#include "BasicSystemSetting.h"
#include "ui_BasicSystemSetting.h"
#include "LoginData.h"
#include "OBSApp.h"
#include "OtherSettingsPage.h"
#include "RecordSettingsPage.h"
#include "VersionSettingsPage.h"
#include "VideoSettingsPage.h"

#include <QListWidget>

// context must stay declared before store: members are initialised in declaration order, and store
// is built from context.outputMode.
BasicSystemSetting::BasicSystemSetting(QWidget *parent)
    : QDialog(parent),
      ui(new Ui::BasicSystemSetting),
      context(SettingsContext::Current()),
      store(context.outputMode)
{
	ui->setupUi(this);
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	setAttribute(Qt::WA_DeleteOnClose);
	ui->titleBar->SetTitle(this, QTStr("SystemSettings"));
	setFixedSize(800, 540);

	videoPage = new VideoSettingsPage(store, ui->stackWidget);
	recordPage = new RecordSettingsPage(store, ui->stackWidget);
	otherPage = new OtherSettingsPage(store, ui->stackWidget);
	versionPage = new VersionSettingsPage(ui->stackWidget);
	// The values of Page serve as stack indexes, so the adding order must follow the enum: video
	// 0, recording 1, other 2, version 3.
	for (QWidget *page : {static_cast<QWidget *>(videoPage), static_cast<QWidget *>(recordPage),
			      static_cast<QWidget *>(otherPage),
			      static_cast<QWidget *>(versionPage)})
		ui->stackWidget->addWidget(page);

	ui->listTabWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
	ui->listTabWidget->setCurrentRow(VideoPage);
	ui->stackWidget->setCurrentIndex(VideoPage);

	videoPage->Load(context);
	recordPage->Load(context);
	otherPage->Load(context);

	// The cloud class records nothing of its own: its page stays, unreachable.
	if (context.liveScene == LiveScenePpt)
		ui->listTabWidget->item(RecordPage)->setHidden(true);
}

BasicSystemSetting::~BasicSystemSetting()
{
	delete ui;
}
