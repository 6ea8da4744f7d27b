/*
 * Shows one file name with an optional label beside it, which holds either a fixed "missing" note
 * or a running animation. Whether the file exists is settled at construction; only an existing
 * file reacts to SetStatus afterwards.
 */
#include "MediaItemWidget.h"
#include "OBSApp.h"
#include "WidgetHelpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

namespace
{

const int kNameWidth = 502;

} // namespace

MediaItemWidget::MediaItemWidget(QWidget *parent, const QString &fileName, bool exists)
    : QWidget(parent), fileExists(exists)
{
	setObjectName("mediaItemWidget");
	mediaLabel = new QLabel(this);
	mediaLabel->setObjectName("mediaLabel");
	const QString shown =
	    QFontMetrics(mediaLabel->font()).elidedText(fileName, Qt::ElideRight, kNameWidth);
	mediaLabel->setText(shown);
	if (shown != fileName)
		mediaLabel->setToolTip(fileName);
	mediaLabel->setProperty("status", exists ? "stop" : "disable");

	auto *layout = new QHBoxLayout(this);
	layout->setSpacing(8);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(mediaLabel);
	layout->addStretch();
	// Comes after the layout is made, since MakePlayLabel inserts into it.
	if (!exists) {
		MakePlayLabel();
		playLabel->setText(QString("(%1)").arg(QTStr("NoFileExist")));
	}
}

void MediaItemWidget::MakePlayLabel()
{
	if (playLabel)
		return;
	playLabel = new QLabel(this);
	playLabel->setObjectName("playLabel");
	playLabel->setAlignment(Qt::AlignCenter);
	// Position 1 is between the name and the stretch, which keeps the label next to the name.
	static_cast<QHBoxLayout *>(layout())->insertWidget(1, playLabel);
}

void MediaItemWidget::SetStatus(bool playing)
{
	// Also keeps the note of a missing file from being hidden by the setVisible call below.
	if (!fileExists)
		return;
	if (playing) {
		MakePlayLabel();
		mediaLabel->setProperty("status", "play");
		if (!playLabel->movie()) {
			auto *movie =
			    new QMovie(":/res/images/gif/playing.gif", QByteArray(), playLabel);
			movie->setScaledSize(QSize(16, 16));
			playLabel->setMovie(movie);
			movie->start();
		}
	} else {
		mediaLabel->setProperty("status", "stop");
		// The movie exists only while the row plays. It is taken off the label before it is
		// deleted, and the next start makes a new one.
		if (QMovie *movie = playLabel ? playLabel->movie() : nullptr) {
			playLabel->setMovie(nullptr);
			delete movie;
		}
	}
	// A style sheet rule on a property is not evaluated again by itself when the property changes.
	RepolishWidget(mediaLabel);
	mediaLabel->update();
	if (playLabel)
		playLabel->setVisible(playing);
}
