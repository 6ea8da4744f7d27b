#include "LargePicture.h"
#include "PictureLoader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A picture as large as the largest texture on a side, in either direction, is read; one
// pixel more on either side is refused by its header's size, with the reason.
TEST(PictureLoaderTest, APictureUpToTheLargestTextureOnASideIsReadAndNoLarger)
{
	const int largest = PictureLoader::maxPictureSide;
	ASSERT_EQ(largest, 8192);
	const struct {
		int width;
		int height;
		bool read;
	} cases[] = {
	    {largest, 16, true},
	    {16, largest, true},
	    {largest + 1, 16, false},
	    {16, largest + 1, false},
	};
	QTemporaryDir dir;
	for (const auto &c : cases) {
		const QString path =
		    dir.filePath(QString("picture-%1x%2.png").arg(c.width).arg(c.height));
		SCOPED_TRACE(path.toStdString());
		ASSERT_TRUE(WriteLargePicture(path, c.width, c.height));
		EXPECT_EQ(PictureLoader::StatedSize(path), QSize(c.width, c.height));
		EXPECT_EQ(PictureLoader::FitsLargestPicture(QSize(c.width, c.height)), c.read);
		const PictureLoader::Result result =
		    PictureLoader::Read(path, QSize(64, 64), Qt::KeepAspectRatio);
		EXPECT_EQ(!result.image.isNull(), c.read) << result.problem.toStdString();
		if (c.read) {
			EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
			EXPECT_EQ(result.image.pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
		} else {
			EXPECT_TRUE(result.problem.contains(
			    QString("%1x%2 pixels").arg(c.width).arg(c.height)))
			    << result.problem.toStdString();
		}
	}
}

} // namespace
