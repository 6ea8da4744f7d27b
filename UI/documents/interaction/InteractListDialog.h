#pragma once

#include "InteractionsManager.h"

#include <QDialog>
#include <QPointer>

class CustomTitle;
class ToolButton;

// The grid of the channel's interaction modules, four a row, each a button with the
// module's icon over its name. A module's icons are taken again when they arrive later.
// Choosing one closes nothing by itself: the choice goes out as ModuleChosen. GUI thread.
class InteractListDialog : public QDialog
{
	Q_OBJECT

public:
	InteractListDialog(InteractionsManager *modules, QWidget *parent);

	// The module's button, found by its "moduleId" property; null for an unknown id.
	ToolButton *FindButton(int moduleId) const;

signals:
	// The module's id and its code.
	void ModuleChosen(int moduleId, const QString &moduleName);

public slots:
	void OnSelected();

private slots:
	void OnIconsChanged(int moduleId);

private:
	QWidget *MakeCell(const InteractionModule &module, QWidget *parent);
	void FitToContents();

	QPointer<InteractionsManager> modules;
	CustomTitle *title = nullptr;
	QWidget *interactWidget = nullptr;
};
