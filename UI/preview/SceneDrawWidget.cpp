/*
 * Turns clicks on the drawing bar into commands for the current scene and keeps the bar in step
 * with the preview's interaction mode. Tool, colour and clear clicks end in SendCommand, which
 * looks up the current scene afresh each time. A scene change replays the checked tool and colour
 * through the same click handlers, so the new scene starts with what the bar shows.
 */
#include "SceneDrawWidget.h"
#include "EngineEventObserve.h"
#include "SourcePanelHost.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "linux-sources/SceneDrawing.h"

SceneDrawWidget::SceneDrawWidget(QWidget *parent) : QWidget(parent)
{
	setObjectName("SceneDrawWidget");
	controlFrame = new QFrame(this);
	controlFrame->setObjectName("controlFrame");
	controlFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
	auto *controls = new QHBoxLayout(controlFrame);
	controls->setSpacing(0);
	controls->setContentsMargins(0, 0, 14, 0);
	controls->addStretch();
	tools = std::make_unique<DrawToolButtons>(controlFrame, controls, false);
	openDrawBtn = tools->openDrawBtn;
	drawFrame = tools->drawFrame;
	drawFrame->hide();

	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 1, 0, 1);
	layout->setSpacing(0);
	layout->addWidget(controlFrame);

	tools->Connect(this, &SceneDrawWidget::OnToolClicked, &SceneDrawWidget::OnColourClicked);
	// Wires the on_<object name>_clicked slots by looking up child widgets by name, so the buttons
	// must exist by now and keep their object names.
	QMetaObject::connectSlotsByName(this);
	EngineEventObserve::SubscribeEvents(this, {"OnSetCurrentScene"});
}

SceneDrawWidget::~SceneDrawWidget() = default;

void SceneDrawWidget::SendCommand(int button, uint32_t count)
{
	SourcePanelHost *host = GetSourcePanelHost();
	OBSSource scene = host ? host->GetCurrentSceneSource() : OBSSource();
	if (!scene)
		return;
	// The choice travels in the click count, with the button telling which kind of command it is.
	// Without a host or a current scene the command is dropped.
	obs_mouse_event event = {};
	SendSceneMouseClick(scene, &event, button, false, count);
}

void SceneDrawWidget::OnToolClicked(QAbstractButton *button)
{
	// Needed when the signal is emitted by code, as on a scene change: that alone checks no
	// button. setChecked does not emit clicked, so this does not loop.
	button->setChecked(true);
	SendCommand(SceneDrawTool, uint32_t(DrawToolButtons::ShapeOf(button)));
}

void SceneDrawWidget::OnColourClicked(QAbstractButton *button)
{
	button->setChecked(true);
	SendCommand(SceneDrawColour, uint32_t(DrawToolButtons::ColourOf(button)));
}

void SceneDrawWidget::on_clearButton_clicked()
{
	SendCommand(SceneDrawClear, 0);
}

void SceneDrawWidget::on_openDrawBtn_clicked(bool checked)
{
	if (SourcePanelHost *host = GetSourcePanelHost())
		host->SetPreviewInteractive(checked);
	drawFrame->setVisible(checked);
}

void SceneDrawWidget::OnSetCurrentScene(OBSSource scene)
{
	if (!scene)
		return;
	SourcePanelHost *host = GetSourcePanelHost();
	const bool drawing = host && host->IsPreviewInteractive();
	// setChecked emits no clicked signal, so the host's mode is read here and not written back.
	openDrawBtn->setChecked(drawing);
	drawFrame->setVisible(drawing);
	QAbstractButton *tool = tools->toolGroup->checkedButton();
	// With no button checked yet, pen is sent and becomes the checked one. The command goes to the
	// host's current scene; the scene argument is only tested for null.
	emit tools->toolGroup->buttonClicked(tool ? tool : tools->penButton);
	QAbstractButton *colour = tools->colorGroup->checkedButton();
	emit tools->colorGroup->buttonClicked(colour ? colour : tools->redColorBtn);
}
