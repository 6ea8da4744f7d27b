#include "SettingsFixture.h"
#include "ScreenshotFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <enginekit/LiveCoreEngine.h>

// Each page of the system settings in the Dark theme, as the X server shows it:
// <build>/screenshots/settings-<page>.png. Each picture is checked for what it must show:
// the dark page, the marked entry of the page list and a control of the page in its look.

namespace
{

bool Near(QRgb pixel, QColor colour, int tolerance = 40)
{
	return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green()) +
		   std::abs(qBlue(pixel) - colour.blue()) <
	       tolerance;
}

// How many pixels of the widget's area in the picture are near the colour.
int CountNear(const QImage &image, QWidget *window, QWidget *widget, QColor colour,
	      int tolerance = 40)
{
	const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
	int count = 0;
	for (int y = area.top(); y <= area.bottom(); ++y)
		for (int x = area.left(); x <= area.right(); ++x)
			if (image.valid(x, y) && Near(image.pixel(x, y), colour, tolerance))
				++count;
	return count;
}

class SettingsScreenshotsTest : public SettingsFixture
{
protected:
	// Shows the page and takes its picture, which must show the dialog's dark page and
	// the page's entry marked in the list.
	QImage TakePage(int page, const char *name)
	{
		QListWidget *list = Child<QListWidget>("listTabWidget");
		list->setCurrentRow(page);
		const QImage image = folder.Take(dialog, name);
		EXPECT_TRUE(ScreenshotFolder::LooksLikeAWindow(image)) << name;
		if (image.isNull())
			return image;
		QWidget *stack = Child<QWidget>("stackWidget");
		const QPoint corner = stack->mapTo(dialog, QPoint(stack->width() - 8, stack->height() - 8));
		EXPECT_TRUE(Near(image.pixel(corner), QColor("#23262d"))) << name;
		const QRect row = list->visualItemRect(list->item(page));
		const QPoint marker =
		    list->viewport()->mapTo(dialog, QPoint(row.left() + 1, row.center().y()));
		EXPECT_TRUE(Near(image.pixel(marker), QColor("#2f7cf6"))) << name;
		return image;
	}

	ScreenshotFolder folder;
};

TEST_F(SettingsScreenshotsTest, EveryPageInTheDarkTheme)
{
	ASSERT_NO_FATAL_FAILURE(Start(OutputModeCDN, {{"clientUseFixImageQualityEnabled", "Y"}}));
	Open();
	QImage video = TakePage(BasicSystemSetting::VideoPage, "settings-video");
	// The drop-down shows its entry in light text on its dark field.
	QComboBox *resolution = Child<QComboBox>("resolutionCombo");
	EXPECT_GT(CountNear(video, dialog, resolution, QColor("#16181d")), 1000);
	EXPECT_GT(CountNear(video, dialog, resolution, QColor("#e6e8ee"), 60), 20);
	EXPECT_GT(CountNear(video, dialog, Child<QRadioButton>("cbrRadio"), QColor("#2f7cf6")), 8);
	CloseDialog();

	// The other pages with every row: a mixing RTC room with speech to text.
	std::string message;
	ASSERT_EQ(room->ParseLoginData(Text(LoginReply({{"multiplexingEnabled", "Y"},
							{"raceAnswerEnabled", "Y"}})),
				       message),
		  0);
	LiveCoreEngine::GetEngine()->ResetOutputMode(OutputModeRTC);
	Open();
	QImage record = TakePage(BasicSystemSetting::RecordPage, "settings-record");
	// The record-while-streaming switch, off.
	EXPECT_GT(CountNear(record, dialog, Child<QPushButton>("recordButton"), QColor("#454a57")),
		  20);
	QImage other = TakePage(BasicSystemSetting::OtherPage, "settings-other");
	EXPECT_GT(CountNear(other, dialog, Child<QRadioButton>("stereoRadio"), QColor("#2f7cf6")),
		  8);
	EXPECT_GT(CountNear(other, dialog, Child<QComboBox>("scaleFactorComboBox"),
			    QColor("#16181d")),
		  1000);
	QImage version = TakePage(BasicSystemSetting::VersionPage, "settings-version");
	EXPECT_GT(CountNear(version, dialog, Child<QPushButton>("checkUpdate"), QColor("#2f7cf6")),
		  1000);
}

} // namespace
