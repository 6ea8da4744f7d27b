/*
 * Keeps one current file path in step with the preview label, the default button and the image
 * source's "file" setting. The constructor reads the path from the source and only shows it; later
 * choices go through ChooseFile, which updates the button and the picture and then writes the path
 * back.
 */
#include "CameraImageWidget.h"
#include "FileDialogs.h"
#include "OBSApp.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CameraImageWidget::CameraImageWidget(QWidget *parent, OBSSceneItem imageItem, QString file)
    : QWidget(parent), item(imageItem), source(obs_sceneitem_get_source(imageItem)),
      defaultFile(std::move(file))
{
	addImageBtn = new QPushButton(QTStr("CameraImage"), this);
	addImageBtn->setObjectName("addImageBtn");
	addImageBtn->setMinimumSize(92, 32);
	addImageBtn->setCursor(Qt::PointingHandCursor);
	defaultBtn = new QPushButton(QTStr("DefaultImage"), this);
	defaultBtn->setObjectName("defaultBtn");
	defaultBtn->setMaximumHeight(20);
	defaultBtn->setCursor(Qt::PointingHandCursor);
	// Never narrower than their texts with the theme's padding: the owner widens instead.
	for (QPushButton *button : {addImageBtn, defaultBtn}) {
		// The style sheet is normally applied at the first show; without this the size hint would
		// not yet include its padding.
		button->ensurePolished();
		button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
	}
	// A hint line that borrows the check box's mark; nothing to check.
	auto *tips = new QCheckBox(QTStr("ImageSuggest"), this);
	tips->setObjectName("imageTips");
	tips->setCheckable(false);
	imageLabel = new QLabel(this);
	imageLabel->setObjectName("imageLabel");

	OBSDataAutoRelease settings = obs_source_get_settings(source);
	currentFile = QString::fromUtf8(obs_data_get_string(settings, "file"));
	// Going back to the default is offered only while another file is in use.
	defaultBtn->setEnabled(currentFile != defaultFile);
	UpdateImage();

	auto *buttons = new QHBoxLayout();
	buttons->setSpacing(16);
	buttons->addWidget(addImageBtn);
	buttons->addWidget(defaultBtn);
	buttons->addStretch();
	auto *layout = new QVBoxLayout(this);
	layout->setSpacing(15);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(tips);
	layout->addLayout(buttons);
	layout->addWidget(imageLabel);
	layout->addStretch();
	// Connects the two click slots by object name, so it has to come after the buttons are created
	// and named.
	QMetaObject::connectSlotsByName(this);
}

CameraImageWidget::~CameraImageWidget() = default;

// A missing or unreadable file gives a null pixmap, and the label shrinks to nothing. With the 288
// x 162 box, an 800 x 800 picture becomes 162 x 162, while a 200 x 100 one keeps its size. After
// SetPictureBox this has to be called again for the new box to count.
void CameraImageWidget::UpdateImage()
{
	QPixmap picture(currentFile);
	if (picture.width() > pictureBox.width() || picture.height() > pictureBox.height())
		picture = picture.scaled(pictureBox, Qt::KeepAspectRatio, Qt::FastTransformation);
	imageLabel->setPixmap(picture);
	imageLabel->setFixedSize(picture.size());
}

void CameraImageWidget::ApplyImageFile()
{
	if (!source)
		return;
	OBSDataAutoRelease settings = obs_source_get_settings(source);
	obs_data_set_string(settings, "file", currentFile.toUtf8().constData());
	obs_source_update(source, settings);
}

void CameraImageWidget::ChooseFile(const QString &file)
{
	currentFile = file;
	defaultBtn->setEnabled(currentFile != defaultFile);
	UpdateImage();
	ApplyImageFile();
}

void CameraImageWidget::on_addImageBtn_clicked()
{
	const QString path = OpenImageFileDialog(this);
	// An empty path leaves the current picture as it is.
	if (!path.isEmpty())
		ChooseFile(path);
}

void CameraImageWidget::on_defaultBtn_clicked()
{
	ChooseFile(defaultFile);
}
