#include "PanelIcons.h"

#include <QIcon>

namespace
{

QIcon TwoStateIcon(const char *off, const char *on)
{
	QIcon icon;
	icon.addFile(off, QSize(), QIcon::Normal, QIcon::Off);
	icon.addFile(on, QSize(), QIcon::Normal, QIcon::On);
	return icon;
}

} // namespace

const QIcon &GetPanelIcon(PanelIcon icon)
{
	static const QIcon add(":/res/images/source/add.svg");
	static const QIcon clear(":/res/images/source/clear.svg");
	static const QIcon deleteScene(":/res/images/source/delete.svg");
	static const QIcon menu(":/res/images/source/more.svg");
	static const QIcon visibility =
	    TwoStateIcon(":/res/images/source/hidden.svg", ":/res/images/source/visible.svg");
	static const QIcon lock =
	    TwoStateIcon(":/res/images/source/unlock.svg", ":/res/images/source/lock.svg");
	switch (icon) {
	case PanelIcon::Add:
		return add;
	case PanelIcon::Clear:
		return clear;
	case PanelIcon::DeleteScene:
		return deleteScene;
	case PanelIcon::Menu:
		return menu;
	case PanelIcon::Visibility:
		return visibility;
	case PanelIcon::Lock:
		return lock;
	}
	return add;
}
