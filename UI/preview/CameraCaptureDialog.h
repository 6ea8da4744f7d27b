#pragma once

#include <QDialog>

#include <obs.hpp>

class QAbstractButton;

namespace Ui
{
class CameraCaptureDialog;
}

// The modal dialog that adds a camera to a scene: it lists the devices the camera source
// type offers and, on OK, adds a camera source named after the chosen device. A device
// whose name is already a source of the scene cannot be added twice. Without any device
// it steps aside for the "no camera" message and ends rejected. GUI thread.
class CameraCaptureDialog : public QDialog
{
	Q_OBJECT

public:
	// The add flag goes unchanged to the engine's AddSource.
	CameraCaptureDialog(QWidget *parent, OBSScene scene, bool addFlag);
	~CameraCaptureDialog() override;

public slots:
	void OnInitDevicesList();
	void on_cameraList_currentIndexChanged(int index);
	void on_buttonBox_clicked(QAbstractButton *button);

private:
	OBSScene scene;
	bool addFlag;
	// The camera type's properties with default settings, kept for the device probe.
	obs_properties_t *probe = nullptr;
	Ui::CameraCaptureDialog *ui;
};
