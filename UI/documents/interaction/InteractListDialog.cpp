#include "InteractListDialog.h"
#include "InteractionsManager.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CustomTitle.h"
#include "InteractModuleGrid.h"
#include "OBSApp.h"
#include "PictureLoader.h"
#include "ToolButton.h"


namespace
{

const char *const defaultIconFile = ":res/images/web/icon_default.svg";
const int titleHeight = 50;
// Share of the screen's height the grid may take before it scrolls.
const double maxScreenShare = 0.8;

const QSize iconSize(48, 48);

QIcon IconOf(const QImage &image, qreal ratio)
{
	QPixmap pixmap = QPixmap::fromImage(image);
	pixmap.setDevicePixelRatio(ratio);
	return QIcon(pixmap);
}

bool ChineseNames()
{
	OBSApp *app = App();
	return app && app->GetLocale() == "zh-CN";
}

} // namespace

InteractListDialog::InteractListDialog(InteractionsManager *modules, QWidget *parent)
	: QDialog(parent), modules(modules)
{
	setObjectName(QStringLiteral("InteractListDialog"));
	setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
	setAttribute(Qt::WA_MacAlwaysShowToolWindow);
	setAttribute(Qt::WA_DeleteOnClose);

	title = new CustomTitle(this);
	title->setObjectName(QStringLiteral("customTitle"));
	title->setFixedHeight(titleHeight);
	title->SetTitle(this, QTStr("WebInteract"));

	// A long list scrolls instead of growing past the screen. The grid is in its place
	// before the modules come, so each widget takes the theme once.
	auto *scroll = new QScrollArea(this);
	scroll->setObjectName(QStringLiteral("interactScroll"));
	scroll->setFrameShape(QFrame::NoFrame);
	scroll->setWidgetResizable(true);
	scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	interactWidget = new InteractModuleGrid(
	    scroll, [this](int place) { return MakeButton(*listed[size_t(place)]); });
	scroll->setWidget(interactWidget);
	if (modules) {
		listed.assign(modules->Modules().begin(), modules->Modules().end());
		const bool chinese = ChineseNames();
		for (const auto &module : listed)
			interactWidget->AddModule(
			    QString::fromStdString(chinese ? module->nameCN : module->nameEN));
		connect(modules, &InteractionsManager::IconsChanged, this,
			&InteractListDialog::OnIconsChanged);
	}

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(title);
	layout->addWidget(scroll);
	setMinimumSize(560, 240);
	FitToContents();
	// The rows the dialog shows first; the others as the list scrolls to them.
	interactWidget->MakeRows(0, height());
}

// The normal and the hover icon of a module: its own files, the normal one standing in for
// a missing active one, or the default icon for both. The files are read off the window's
// thread at the button's icon size; the default icon shows until they are there.
void InteractListDialog::LoadIcons(ToolButton *button, const InteractionModule &module)
{
	button->SetIcons(defaultIcon, defaultIcon);
	const QString normal = QString::fromStdString(module.normalIconPath);
	if (normal.isEmpty())
		return;
	const QString active = QString::fromStdString(module.activeIconPath);
	const qreal ratio = devicePixelRatioF();
	const QSize pixels = iconSize * ratio;
	QPointer<ToolButton> target = button;
	PictureLoader::Load(
	    normal, pixels, button,
	    [target, active, pixels, ratio](const PictureLoader::Result &read) {
		    if (!target || read.image.isNull())
			    return;
		    const QIcon normalIcon = IconOf(read.image, ratio);
		    target->SetIcons(normalIcon, normalIcon);
		    if (active.isEmpty())
			    return;
		    PictureLoader::Load(
			active, pixels, target,
			[target, normalIcon, ratio](const PictureLoader::Result &hover) {
				if (target && !hover.image.isNull())
					target->SetIcons(normalIcon, IconOf(hover.image, ratio));
			},
			Qt::KeepAspectRatio);
	    },
	    Qt::KeepAspectRatio);
}

ToolButton *InteractListDialog::MakeButton(const InteractionModule &module)
{
	if (defaultIcon.isNull())
		defaultIcon = QIcon(defaultIconFile);
	auto *button = new ToolButton(interactWidget);
	button->setObjectName(QString::fromStdString(module.code));
	button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	button->setFixedSize(InteractModuleGrid::kButtonSize, InteractModuleGrid::kButtonSize);
	button->setIconSize(QSize(48, 48));
	button->setProperty("moduleId", module.moduleId);
	LoadIcons(button, module);
	connect(button, &ToolButton::clicked, this, &InteractListDialog::OnSelected);
	return button;
}

void InteractListDialog::FitToContents()
{
	int maxHeight = 0;
	if (QScreen *screen = parentWidget() ? parentWidget()->screen()
					     : QGuiApplication::primaryScreen())
		maxHeight = int(screen->availableGeometry().height() * maxScreenShare);
	// The rows the dialog can show, placed; a longer list scrolls to the others.
	interactWidget->PlaceRows(maxHeight > 0 ? maxHeight - titleHeight : 1 << 20);
	const QSize body = interactWidget->sizeHint();
	int height = titleHeight + body.height();
	if (maxHeight > 0 && height > maxHeight)
		height = maxHeight;
	resize(std::max(minimumWidth(), body.width()), std::max(minimumHeight(), height));
}

QString InteractListDialog::ShownName(int moduleId) const
{
	return interactWidget->ShownName(FindButton(moduleId));
}

QRect InteractListDialog::NameRect(int moduleId) const
{
	const QRect rect = interactWidget->NameRect(FindButton(moduleId));
	return rect.isNull() ? rect : rect.translated(interactWidget->mapTo(this, QPoint(0, 0)));
}

ToolButton *InteractListDialog::FindButton(int moduleId) const
{
	for (ToolButton *button : interactWidget->Buttons()) {
		if (button->property("moduleId").toInt() == moduleId)
			return button;
	}
	return nullptr;
}

void InteractListDialog::OnSelected()
{
	auto *button = qobject_cast<ToolButton *>(sender());
	if (!button)
		return;
	emit ModuleChosen(button->property("moduleId").toInt(), button->objectName());
}

void InteractListDialog::OnIconsChanged(int moduleId)
{
	if (!modules)
		return;
	std::shared_ptr<const InteractionModule> module = modules->FindModule(moduleId);
	ToolButton *button = module ? FindButton(moduleId) : nullptr;
	if (!button)
		return;
	LoadIcons(button, *module);
}
