#pragma once

#include "InteractionsManager.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <memory>
#include <vector>

class CustomTitle;
class InteractModuleGrid;
class ToolButton;

// The grid of the channel's interaction modules, four a row, each a button with the
// module's icon over its name. A module's icons are taken again when they arrive later.
// Choosing one closes nothing by itself: the choice goes out as ModuleChosen. GUI thread.
class InteractListDialog : public QDialog
{
	Q_OBJECT

public:
	InteractListDialog(InteractionsManager *modules, QWidget *parent);

	// The module's button, found by its "moduleId" property; null for an unknown id and
	// for a module whose row has not come into view yet.
	ToolButton *FindButton(int moduleId) const;
	// The module's name as the grid shows it under its button; empty for an unknown id.
	QString ShownName(int moduleId) const;
	// Where that name is drawn, in the dialog's coordinates; null for an unknown id.
	QRect NameRect(int moduleId) const;

signals:
	// The module's id and its code.
	void ModuleChosen(int moduleId, const QString &moduleName);

public slots:
	void OnSelected();

private slots:
	void OnIconsChanged(int moduleId);

private:
	ToolButton *MakeButton(const InteractionModule &module);
	void LoadIcons(ToolButton *button, const InteractionModule &module);
	void FitToContents();

	QPointer<InteractionsManager> modules;
	CustomTitle *title = nullptr;
	InteractModuleGrid *interactWidget = nullptr;
	// The modules in the grid's order.
	std::vector<std::shared_ptr<const InteractionModule>> listed;
	// Read once: every module without icons of its own shares it.
	QIcon defaultIcon;
};
