#pragma once

#include <QPointer>
#include <QWidget>

#include <obs.hpp>

class CameraFacebeautyDialog;
class CameraPropertiesDialog;
class QComboBox;
class QFrame;
class QPushButton;

// The camera bar of the main windows: the device list, the flip buttons and the buttons
// that open the camera's properties and face-beauty panels, in one row without a picture.
// GUI thread.
class CameraProperties : public QWidget
{
	Q_OBJECT

public:
	CameraProperties(QWidget *parent, OBSSceneItem cameraItem);
	~CameraProperties() override;

	CameraPropertiesDialog *PropertiesDialog() const;
	CameraFacebeautyDialog *FacebeautyDialog() const;

public slots:
	void on_hfilpButton_clicked();
	void on_vfilpButton_clicked();

private:
	OBSSceneItem item;
	QComboBox *cameraList = nullptr;
	QFrame *controlFrame = nullptr;
	QPushButton *hfilpButton = nullptr;
	QPushButton *vfilpButton = nullptr;
	QPushButton *advanceBtn = nullptr;
	QPushButton *facebeautyButton = nullptr;
	QPointer<CameraPropertiesDialog> propertiesDialog;
	QPointer<CameraFacebeautyDialog> facebeautyDialog;
};
