#include "ViewInfoWidget.h"

#include "OBSApp.h"
#include "OverlayMask.h"
#include "ParticipantNames.h"
#include "RemoteRtcVolume.h"
#include "VolumeLevelControl.h"
#include "WidgetHelpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariant>

#include <obs.hpp>

namespace
{

// The application style sheet sets every widget's font size, and a repolish would undo a
// plain setFont; a label's own style sheet outranks it.
void SetPixelSize(QLabel *label, int pixelSize)
{
	if (label->property("pixelSize").toInt() == pixelSize)
		return;
	label->setProperty("pixelSize", pixelSize);
	label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixelSize));
}

// Elides the text at the right to width in the label's font; the full text becomes the
// tool tip when it was shortened. The nickname is the room's: shown as typed.
void SetElidedText(QLabel *label, const QString &text, int width)
{
	const QString shown = QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, width);
	label->setText(shown);
	label->setToolTip(shown != text ? PlainToolTip(text) : QString());
}

QLabel *NickNameLabel(QWidget *parent)
{
	auto *label = new QLabel(parent);
	label->setTextFormat(Qt::PlainText);
	label->setAttribute(Qt::WA_NoSystemBackground);
	label->setObjectName("nickName");
	return label;
}

// Sizes by the overlay's height: access label edge, level icon edge (the icon is square,
// and stays small over a large picture), bottom label height and font pixel size, and the
// camera-off sign's edge.
struct InfoSizes {
	int accessEdge, volumeEdge, labelHeight, labelPixels, cameraOffEdge;
};

InfoSizes SizesForHeight(int height)
{
	if (height < 100)
		return {16, 16, 18, 12, 20};
	if (height < 200)
		return {16, 20, 24, 14, 32};
	if (height < 300)
		return {24, 24, 32, 14, 40};
	return {32, 24, 40, 16, 48};
}

} // namespace

ViewInfoWidget::ViewInfoWidget(bool isSelf, QWidget *parent) : QWidget(parent)
{
	accessLabel = new QLabel(this);
	accessLabel->setObjectName("accessLabel");
	accessLabel->setProperty(OverlayMask::kWholeBox, true);
	connectLabel = new QLabel(this);
	connectLabel->setObjectName("connectAccessLabel");
	connectLabel->setTextFormat(Qt::PlainText);
	connectLabel->setFixedWidth(0);

	auto *topRow = new QHBoxLayout;
	topRow->addWidget(accessLabel);
	topRow->addWidget(connectLabel);
	topRow->addStretch();
	topRow->setSpacing(8);
	topRow->setContentsMargins(2, 2, 2, 2);

	if (isSelf) {
		// The level control holds a reference of its own.
		OBSSourceAutoRelease microphone =
		    obs_initialized() ? obs_get_output_source(2) : nullptr;
		volumeWidget = new VolumeLevelControl(microphone, this);
	} else {
		auto *remote = new RemoteRtcVolume(this);
		remote->setAttribute(Qt::WA_NoSystemBackground);
		remote->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
		volumeWidget = remote;
	}

	bottomNickName = NickNameLabel(this);
	bottomNickName->setMinimumWidth(20);
	bottomNickName->setFixedHeight(40);

	centreNickName = NickNameLabel(this);
	centreNickName->setAlignment(Qt::AlignCenter);
	// The sign over the name while the camera is off; its picture is the style sheet's.
	cameraOffSign = new QLabel(this);
	cameraOffSign->setObjectName("cameraOffSign");
	cameraOffSign->setProperty(OverlayMask::kWholeBox, true);
	cameraOffSign->setToolTip(QTStr("CameraOff"));
	cameraOffSign->hide();

	auto *centrePage = new QWidget(this);
	centrePage->setFocusPolicy(Qt::NoFocus);
	centrePage->setAttribute(Qt::WA_ShowWithoutActivating);
	auto *centreLayout = new QVBoxLayout(centrePage);
	centreLayout->setSpacing(6);
	centreLayout->addStretch();
	centreLayout->addWidget(cameraOffSign, 0, Qt::AlignCenter);
	centreLayout->addWidget(centreNickName, 0, Qt::AlignCenter);
	centreLayout->addStretch();

	auto *bottomBar = new QWidget(this);
	bottomBar->setObjectName("bottomWidget");
	bottomLayout = new QHBoxLayout(bottomBar);
	bottomLayout->setContentsMargins(2, 2, 2, 2);
	bottomLayout->addWidget(volumeWidget, 0, Qt::AlignLeft | Qt::AlignBottom);
	bottomLayout->addWidget(bottomNickName, 0, Qt::AlignBottom);
	bottomLayout->addStretch();

	auto *mainPage = new QWidget(this);
	mainPage->setFocusPolicy(Qt::NoFocus);
	mainPage->setAttribute(Qt::WA_ShowWithoutActivating);
	mainPageLayout = new QVBoxLayout(mainPage);
	mainPageLayout->setContentsMargins(0, 0, 0, 0);
	mainPageLayout->setSpacing(0);
	mainPageLayout->addLayout(topRow);
	mainPageLayout->setAlignment(topRow, Qt::AlignTop);
	middleLayout = new QVBoxLayout;
	mainPageLayout->addLayout(middleLayout);
	mainPageLayout->addWidget(bottomBar, 0, Qt::AlignBottom);

	pagesLayout = new QStackedLayout(this);
	pagesLayout->setStackingMode(QStackedLayout::StackAll);
	pagesLayout->setSpacing(0);
	pagesLayout->setContentsMargins(0, 0, 0, 0);
	pagesLayout->addWidget(centrePage);
	pagesLayout->addWidget(mainPage);
	pagesLayout->setCurrentIndex(1);
}

ViewInfoWidget::~ViewInfoWidget() = default;

void ViewInfoWidget::SetUser(SharedUserPtr newUser)
{
	user = std::move(newUser);
	if (!user)
		return;
	SetNickName(QString::fromStdString(user->UserNickName()));
	videoMuted = user->IsVideoMute();
	audioMuted = user->IsAudioMute();
	accessLevel = user->UserAccessLevel();
	UpdateAccessLabel();
	ShowNickNamePlace();
	PassAudioMuted();
}

void ViewInfoWidget::SetNickName(const QString &given)
{
	nickName = user ? ParticipantName(*user, given) : given;
	FitNickNames();
}

void ViewInfoWidget::FitNickNames()
{
	if (nickName.isEmpty()) {
		bottomNickName->clear();
		centreNickName->clear();
		return;
	}
	ElideBottomNickName();

	const int pixelSize = height() > 168 ? 32 : 16;
	SetPixelSize(centreNickName, pixelSize);
	centreNickName->setFixedHeight(pixelSize + 4);
	const int available = qMax(0, width() - 24);
	centreNickName->setFixedWidth(available);
	SetElidedText(centreNickName, nickName, available);
	centreNickName->updateGeometry();
	centreNickName->update();
}

void ViewInfoWidget::ElideBottomNickName()
{
	const int volumeWidth = volumeWidget ? volumeWidget->width() : 0;
	const int available = width() - volumeWidth - 12;
	if (available > 0)
		bottomNickName->setFixedWidth(available);
	SetElidedText(bottomNickName, nickName, available);
}

void ViewInfoWidget::UpdateAccessLabel()
{
	if (accessLevel == 1 || accessLevel == 3) {
		accessLabel->show();
		accessLabel->setProperty("access", accessLevel == 1 ? "1" : "2");
		RepolishWidget(accessLabel);
	} else {
		accessLabel->hide();
	}
}

void ViewInfoWidget::SetConnectText(const QString &text)
{
	connectLabel->setFixedWidth(connectLabel->fontMetrics().horizontalAdvance(text));
	connectLabel->setText(text);
}

void ViewInfoWidget::SetAudioVolume(uint volume)
{
	if (auto *remote = qobject_cast<RemoteRtcVolume *>(volumeWidget.data()))
		remote->SetLevel(int(qMin(volume, 9u)));
}

void ViewInfoWidget::OnVideoMuted()
{
	ShowNickNamePlace();
}

void ViewInfoWidget::OnAudioMuted()
{
	PassAudioMuted();
}

void ViewInfoWidget::ShowNickNamePlace()
{
	bottomNickName->setVisible(!videoMuted);
	centreNickName->setVisible(videoMuted);
	cameraOffSign->setVisible(videoMuted);
}

void ViewInfoWidget::PassAudioMuted()
{
	if (auto *remote = qobject_cast<RemoteRtcVolume *>(volumeWidget.data()))
		remote->OnVolumeMuted(audioMuted);
	else if (auto *local = qobject_cast<VolumeLevelControl *>(volumeWidget.data()))
		local->OnVolumeMuted(audioMuted);
}

void ViewInfoWidget::resizeEvent(QResizeEvent *event)
{
	const InfoSizes sizes = SizesForHeight(height());
	accessLabel->setFixedSize(sizes.accessEdge, sizes.accessEdge);
	cameraOffSign->setFixedSize(sizes.cameraOffEdge, sizes.cameraOffEdge);
	if (volumeWidget)
		volumeWidget->setFixedSize(sizes.volumeEdge, sizes.volumeEdge);
	bottomNickName->setFixedHeight(sizes.labelHeight);
	SetPixelSize(bottomNickName, sizes.labelPixels);
	// The overlay takes a new size after the view's fixed size was set on it: the names are
	// fitted to the size it has now, in the middle too.
	FitNickNames();
	QWidget::resizeEvent(event);
}
