#pragma once

#include <QWidget>

#include <obs.hpp>

class QRadioButton;
class QTimer;
class QVBoxLayout;
class SourcePanelHost;

// The device dialog's camera page: the camera of the current scene ("camera_device") with
// its devices and flips, or the picture shown in its place ("camera_image"). Switching
// adds or removes the camera item; the radio buttons stay disabled for 2 s after a switch
// so that the engine can settle. GUI thread.
class CameraTestControl : public QWidget
{
	Q_OBJECT

public:
	CameraTestControl(SourcePanelHost *host, QWidget *parent = nullptr);
	~CameraTestControl() override;

public slots:
	void OnAddSceneItem(OBSSceneItem item);
	void on_cameraButton_clicked();
	void on_imageButton_clicked();

private:
	void ShowCamera(OBSSceneItem cameraItem);
	void ShowImage();
	void SetImageFile(const char *name);
	void LockSwitch();

	SourcePanelHost *host = nullptr;
	QVBoxLayout *contentLayout = nullptr;
	QRadioButton *cameraButton = nullptr;
	QRadioButton *imageButton = nullptr;
	OBSSceneItem imageItem;
	QTimer *switchTimer = nullptr;
};
