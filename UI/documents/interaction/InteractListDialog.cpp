#include "InteractListDialog.h"
#include "InteractionsManager.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CustomTitle.h"
#include "OBSApp.h"
#include "ToolButton.h"

#include <utility>

namespace
{

const char *const defaultIcon = ":res/images/web/icon_default.svg";
const int columns = 4;
const int titleHeight = 50;
const int labelWidth = 80;
// Share of the screen's height the grid may take before it scrolls.
const double maxScreenShare = 0.8;

// A local icon file the button can show: there, and a picture.
bool IsUsableIcon(const std::string &path)
{
	if (path.empty())
		return false;
	const QString file = QString::fromStdString(path);
	return QFileInfo(file).isFile() && QImageReader(file).canRead();
}

// The normal and the hover icon of a module: its own files, the normal one standing in
// for a missing active one, or the default icon for both.
std::pair<QString, QString> ModuleIcons(const InteractionModule &module)
{
	if (!IsUsableIcon(module.normalIconPath))
		return {defaultIcon, defaultIcon};
	const QString normal = QString::fromStdString(module.normalIconPath);
	const QString active = IsUsableIcon(module.activeIconPath)
				       ? QString::fromStdString(module.activeIconPath)
				       : normal;
	return {normal, active};
}

QString ModuleName(const InteractionModule &module)
{
	OBSApp *app = App();
	const bool chinese = app && app->GetLocale() == "zh-CN";
	return QString::fromStdString(chinese ? module.nameCN : module.nameEN);
}

// The name as the label can show it: the lines wrap between words, and a word wider than
// the label is cut short with an ellipsis instead of running out of its cell.
QString FittedName(const QString &name, const QFontMetrics &metrics, int width)
{
	QStringList words = name.split(QLatin1Char(' '));
	for (QString &word : words) {
		if (metrics.horizontalAdvance(word) > width)
			word = metrics.elidedText(word, Qt::ElideRight, width);
	}
	return words.join(QLatin1Char(' '));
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

	interactWidget = new QWidget();
	interactWidget->setObjectName(QStringLiteral("interactWidget"));
	auto *grid = new QGridLayout(interactWidget);
	grid->setHorizontalSpacing(8);
	grid->setVerticalSpacing(21);
	grid->setContentsMargins(20, 40, 20, 80);
	if (modules) {
		int n = 0;
		for (const auto &module : modules->Modules()) {
			grid->addWidget(MakeCell(*module, interactWidget), n / columns, n % columns,
					Qt::AlignTop | Qt::AlignHCenter);
			++n;
		}
		connect(modules, &InteractionsManager::IconsChanged, this,
			&InteractListDialog::OnIconsChanged);
	}

	// A long list scrolls instead of growing past the screen.
	auto *scroll = new QScrollArea(this);
	scroll->setObjectName(QStringLiteral("interactScroll"));
	scroll->setFrameShape(QFrame::NoFrame);
	scroll->setWidgetResizable(true);
	scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	scroll->setWidget(interactWidget);

	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(0);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(title);
	layout->addWidget(scroll);
	setMinimumSize(560, 240);
	FitToContents();
}

QWidget *InteractListDialog::MakeCell(const InteractionModule &module, QWidget *parent)
{
	auto *cell = new QWidget(parent);
	auto *column = new QVBoxLayout(cell);
	column->setContentsMargins(0, 0, 0, 0);
	column->setSpacing(8);

	auto *button = new ToolButton(cell);
	button->setObjectName(QString::fromStdString(module.code));
	button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
	button->setFixedSize(52, 52);
	button->setIconSize(QSize(48, 48));
	button->setProperty("moduleId", module.moduleId);
	const auto icons = ModuleIcons(module);
	button->SetIcons(icons.first, icons.second);
	connect(button, &ToolButton::clicked, this, &InteractListDialog::OnSelected);

	const QString name = ModuleName(module);
	auto *label = new QLabel(cell);
	label->setObjectName(QStringLiteral("moduleName"));
	label->setFixedWidth(labelWidth);
	label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
	label->setWordWrap(true);
	// The theme's font decides what fits.
	label->ensurePolished();
	label->setText(FittedName(name, label->fontMetrics(), labelWidth));
	if (label->text() != name) {
		label->setToolTip(name);
		button->setToolTip(name);
	}

	column->addWidget(button, 0, Qt::AlignHCenter);
	column->addWidget(label, 1, Qt::AlignTop);
	return cell;
}

void InteractListDialog::FitToContents()
{
	const QSize body = interactWidget->sizeHint();
	int maxHeight = 0;
	if (QScreen *screen = parentWidget() ? parentWidget()->screen()
					     : QGuiApplication::primaryScreen())
		maxHeight = int(screen->availableGeometry().height() * maxScreenShare);
	int height = titleHeight + body.height();
	if (maxHeight > 0 && height > maxHeight)
		height = maxHeight;
	resize(std::max(minimumWidth(), body.width()), std::max(minimumHeight(), height));
}

ToolButton *InteractListDialog::FindButton(int moduleId) const
{
	for (ToolButton *button : interactWidget->findChildren<ToolButton *>()) {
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
	const auto icons = ModuleIcons(*module);
	button->SetIcons(icons.first, icons.second);
}
