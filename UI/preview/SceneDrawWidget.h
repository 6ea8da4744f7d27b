#pragma once

#include "DrawToolButtons.h"
#include "EngineMetaTypes.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QFrame;

// The bar for drawing on the whole current scene: a draw box that switches the preview's
// interaction mode, and the tools, colours and clear, sent to the current scene as its
// drawing commands. Every scene that becomes current receives the chosen tool and colour
// (pen and red at first). GUI thread.
class SceneDrawWidget : public QWidget
{
	Q_OBJECT

public:
	explicit SceneDrawWidget(QWidget *parent);
	~SceneDrawWidget() override;

public slots:
	void on_openDrawBtn_clicked(bool checked);
	void on_clearButton_clicked();
	void OnSetCurrentScene(OBSSource scene);

private:
	void OnToolClicked(QAbstractButton *button);
	void OnColourClicked(QAbstractButton *button);
	// One command to the current scene: a click at (0, 0) with that button and count.
	static void SendCommand(int button, uint32_t count);

	QFrame *controlFrame = nullptr;
	QFrame *drawFrame = nullptr;
	QCheckBox *openDrawBtn = nullptr;
	std::unique_ptr<DrawToolButtons> tools;
};
