#include "LargePicture.h"
#include "PictureLoader.h"

#include <QColor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A picture as large as the largest texture on a side, in either direction, is read; one
// pixel more on either side is refused by its header's size, with the reason.
TEST(PictureLoaderTest, APictureUpToTheLargestTextureOnASideIsReadAndNoLarger)
{
	ASSERT_EQ(PictureLoader::maxPictureSide, 8192);
	QTemporaryDir dir;
	for (const TextureEdgeSize &c : textureEdgeSizes) {
		const QString path =
		    dir.filePath(QString("picture-%1x%2.png").arg(c.width).arg(c.height));
		SCOPED_TRACE(path.toStdString());
		ASSERT_TRUE(WriteLargePicture(path, c.width, c.height));
		EXPECT_EQ(PictureLoader::StatedSize(path), QSize(c.width, c.height));
		EXPECT_EQ(PictureLoader::FitsLargestPicture(QSize(c.width, c.height)), c.fits);
		const PictureLoader::Result result =
		    PictureLoader::Read(path, QSize(64, 64), Qt::KeepAspectRatio);
		EXPECT_EQ(!result.image.isNull(), c.fits) << result.problem.toStdString();
		if (c.fits) {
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
