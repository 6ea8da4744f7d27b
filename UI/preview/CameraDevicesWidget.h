#pragma once

#include <QPointer>
#include <QWidget>

#include <obs.hpp>

class CameraFacebeautyDialog;
class CameraPropertiesDialog;
class OBSQTDisplay;
class QComboBox;
class QPushButton;

// The camera page of the device test dialog: the camera's picture in a small display of
// its own, the device list, the flip buttons and the buttons that open the camera's
// properties and face-beauty panels. The camera source counts as showing while the page
// lives. GUI thread, apart from DrawCallback.
class CameraDevicesWidget : public QWidget
{
	Q_OBJECT

public:
	CameraDevicesWidget(QWidget *parent, OBSSceneItem cameraItem);
	~CameraDevicesWidget() override;

	// In the document-centred mode, offers the picture item as the background behind the
	// keyed camera; otherwise (or for a null item) nothing happens.
	void SetBackgroundItem(OBSSceneItem imageItem);

	CameraPropertiesDialog *PropertiesDialog() const;
	CameraFacebeautyDialog *FacebeautyDialog() const;

	// The display's draw callback (data: the page): the camera's picture fitted into the
	// display. Graphics thread; reads only the source, which outlives the callback.
	static void DrawCallback(void *data, uint32_t cx, uint32_t cy);

public slots:
	void on_advanceBtn_clicked();
	void on_hfilpButton_clicked();
	void on_vfilpButton_clicked();
	void on_camErrorBtn_clicked();

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	void BuildLayout();
	void OnDisplayCreated(OBSQTDisplay *display);

	OBSSceneItem item;
	OBSSource source;
	QPointer<CameraPropertiesDialog> propertiesDialog;
	QPointer<CameraFacebeautyDialog> facebeautyDialog;
	QPushButton *vfilpButton = nullptr;
	QPushButton *hfilpButton = nullptr;
	QPushButton *advanceBtn = nullptr;
	QPushButton *facebeautyButton = nullptr;
	QPushButton *camErrorBtn = nullptr;
	QComboBox *camCombo = nullptr;
	OBSQTDisplay *preview = nullptr;
};
