#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <obs.hpp>

class QLabel;
class QPushButton;

// A small picture chooser for an image source: shows the source's file, lets the host
// pick another picture or go back to a default one, and writes the choice to the source.
// The chroma key panel uses it for the background behind a keyed camera, the device test
// dialog for the camera's placeholder picture. GUI thread.
class CameraImageWidget : public QWidget
{
	Q_OBJECT

public:
	CameraImageWidget(QWidget *parent, OBSSceneItem imageItem, QString defaultFile);
	~CameraImageWidget() override;

	// The largest size the picture is shown at (288 x 162 unless set).
	void SetPictureBox(QSize size) { pictureBox = size; }
	// Shows the current file, shrunk into the picture box when larger, aspect kept.
	void UpdateImage();
	// Writes the current file into the image source.
	void ApplyImageFile();

	const QString &CurrentFile() const { return currentFile; }

public slots:
	void on_addImageBtn_clicked();
	void on_defaultBtn_clicked();

private:
	void ChooseFile(const QString &file);

	OBSSceneItem item;
	OBSSource source;
	QPushButton *addImageBtn = nullptr;
	QPushButton *defaultBtn = nullptr;
	QLabel *imageLabel = nullptr;
	QString currentFile;
	QString defaultFile;
	QSize pictureBox{288, 162};
};
