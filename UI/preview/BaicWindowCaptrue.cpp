/*
 * Fills a list from a temporary set of source properties and keeps in each row what OK needs: the
 * window's name as the text, its capture id as bytes under Qt::UserRole. The slot
 * on_buttonBox_clicked is connected by its name in setupUi, so it must keep matching the button
 * box's object name. The properties live only while the list is filled; afterwards the rows alone
 * hold the names and ids.
 */
#include "BaicWindowCaptrue.h"
#include "SourcePanelHost.h"
#include "ui_BaicWindowCaptrue.h"
#include "OBSApp.h"
#include "PanelWindowCalls.h"
#include "WidgetHelpers.h"

#include <QPushButton>

#include <obs.hpp>

#include <enginekit/EngineSourceIds.h>

BaicWindowCaptrue::BaicWindowCaptrue(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), ui(new Ui::BaicWindowCaptrue),
      mainWindow(parent)
{
	ui->setupUi(this);
	const QString title = QTStr("Basic.WindowProperties.Title");
	ui->customTitle->SetTitle(this, title);
	setWindowTitle(title);

	QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
	QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel);
	ok->setText(QTStr("Basic.WindowProperties.OK"));
	cancel->setText(QTStr("Cancel"));
	ok->setObjectName("Ok");
	RepolishWidget(ok);
	for (QPushButton *button : {ok, cancel}) {
		button->setMinimumSize(96, 32);
		button->setCursor(Qt::PointingHandCursor);
	}
	ui->buttonBox->layout()->setSpacing(16);

	FillWindowList();
	activateWindow();
}

BaicWindowCaptrue::~BaicWindowCaptrue()
{
	delete ui;
}

QListWidget *BaicWindowCaptrue::WindowList() const
{
	return ui->windowList;
}

void BaicWindowCaptrue::FillWindowList()
{
	obs_properties_t *props = obs_get_source_properties(EngineSourceIds::WindowCapture);
	if (!props)
		return;
	obs_property_t *windows = obs_properties_get(props, "window");
	const size_t count = windows ? obs_property_list_item_count(windows) : 0;
	for (size_t i = 0; i < count; ++i) {
		const char *name = obs_property_list_item_name(windows, i);
		if (!name || !*name)
			continue;
		const char *id = obs_property_list_item_string(windows, i);
		auto *row = new QListWidgetItem(QString::fromUtf8(name), ui->windowList);
		// Name and id are copied into the row, because the strings belong to props and go with it
		// below. A null id is stored as empty bytes.
		row->setData(Qt::UserRole, QByteArray(id ? id : ""));
	}
	ui->windowList->setCurrentRow(0);
	obs_properties_destroy(props);
}

void BaicWindowCaptrue::on_buttonBox_clicked(QAbstractButton *button)
{
	if (ui->buttonBox->buttonRole(button) != QDialogButtonBox::AcceptRole) {
		close();
		return;
	}
	if (QListWidgetItem *row = ui->windowList->currentItem()) {
		const QString windowName = row->text();
		// The id as the source listed it, up to its first NUL, in UTF-8.
		const QByteArray id = row->data(Qt::UserRole).toByteArray();
		const QString windowId = QString::fromUtf8(id.constData());
		// Name and id are captured by value: the queued call may run when the dialog and its rows
		// are gone.
		CallPanelHostLater(mainWindow, [windowName, windowId](SourcePanelHost &host) {
			host.OnAddWindowCaptrue(windowName, windowId);
		});
	}
	accept();
}
