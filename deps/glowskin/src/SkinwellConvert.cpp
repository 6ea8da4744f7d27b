// Frame conversions between I420 and the media core's other formats, through libyuv.
#include "glowskin.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>

namespace
{

// Checks the arrays themselves, not the plane pointers inside them. A negative height, which
// libyuv takes as a request to flip the picture, is refused.
bool ValidArguments(const void *src, const void *srcStride, const void *dst, const void *dstStride,
		    int width, int height)
{
	return src && srcStride && dst && dstStride && width > 0 && height > 0;
}

} // namespace

// Returns libyuv's own result, 0 on success, or -1 for bad arguments or an unlisted format. How
// many entries of dst are used depends on the format: two for NV12, three for I444, one for the
// others.
int SkinwellFromI420(const uint8_t *const src[3], const int srcStride[3], uint8_t *const dst[3],
		     const int dstStride[3], int format, int width, int height)
{
	if (!ValidArguments(src, srcStride, dst, dstStride, width, height))
		return -1;
	switch (format) {
	// U and V are interleaved into dst[1], so its stride must cover both: 640 bytes for a picture
	// 640 wide.
	case GLOWSKIN_FORMAT_NV12:
		return libyuv::I420ToNV12(src[0], srcStride[0], src[1], srcStride[1], src[2],
					  srcStride[2], dst[0], dstStride[0], dst[1], dstStride[1],
					  width, height);
	case GLOWSKIN_FORMAT_YVYU:
		// YVYU is YUY2 with the chroma samples the other way round.
		return libyuv::I420ToYUY2(src[0], srcStride[0], src[2], srcStride[2], src[1],
					  srcStride[1], dst[0], dstStride[0], width, height);
	case GLOWSKIN_FORMAT_YUY2:
		return libyuv::I420ToYUY2(src[0], srcStride[0], src[1], srcStride[1], src[2],
					  srcStride[2], dst[0], dstStride[0], width, height);
	case GLOWSKIN_FORMAT_UYVY:
		return libyuv::I420ToUYVY(src[0], srcStride[0], src[1], srcStride[1], src[2],
					  srcStride[2], dst[0], dstStride[0], width, height);
	// Only the luma reaches the output; the colour is lost.
	case GLOWSKIN_FORMAT_Y800:
		return libyuv::I420ToI400(src[0], srcStride[0], src[1], srcStride[1], src[2],
					  srcStride[2], dst[0], dstStride[0], width, height);
	// The chroma is scaled up to full size, from 320 x 240 to 640 x 480 for a 640 x 480 picture.
	case GLOWSKIN_FORMAT_I444:
		return libyuv::I420ToI444(src[0], srcStride[0], src[1], srcStride[1], src[2],
					  srcStride[2], dst[0], dstStride[0], dst[1], dstStride[1],
					  dst[2], dstStride[2], width, height);
	default:
		return -1;
	}
}

// The format comes before dst here but after the strides in SkinwellFromI420. The destination's
// chroma planes are half size rounded up: a width of 5 needs 3 samples a row.
int SkinwellToI420(const uint8_t *const src[3], const int srcStride[3], int format,
		   uint8_t *const dst[3], const int dstStride[3], int width, int height)
{
	if (!ValidArguments(src, srcStride, dst, dstStride, width, height))
		return -1;
	switch (format) {
	case GLOWSKIN_FORMAT_NV12:
		return libyuv::NV12ToI420(src[0], srcStride[0], src[1], srcStride[1], dst[0],
					  dstStride[0], dst[1], dstStride[1], dst[2], dstStride[2],
					  width, height);
	case GLOWSKIN_FORMAT_YVYU:
		// Read as YUY2 with the chroma planes swapped: the caller's frame stays as it is.
		return libyuv::YUY2ToI420(src[0], srcStride[0], dst[0], dstStride[0], dst[2],
					  dstStride[2], dst[1], dstStride[1], width, height);
	case GLOWSKIN_FORMAT_YUY2:
		return libyuv::YUY2ToI420(src[0], srcStride[0], dst[0], dstStride[0], dst[1],
					  dstStride[1], dst[2], dstStride[2], width, height);
	case GLOWSKIN_FORMAT_UYVY:
		return libyuv::UYVYToI420(src[0], srcStride[0], dst[0], dstStride[0], dst[1],
					  dstStride[1], dst[2], dstStride[2], width, height);
	// There is no chroma to read, so libyuv fills both planes with the neutral 128.
	case GLOWSKIN_FORMAT_Y800:
		return libyuv::I400ToI420(src[0], srcStride[0], dst[0], dstStride[0], dst[1],
					  dstStride[1], dst[2], dstStride[2], width, height);
	// The full-size chroma is scaled down, so a round trip through I420 loses colour detail.
	case GLOWSKIN_FORMAT_I444:
		return libyuv::I444ToI420(src[0], srcStride[0], src[1], srcStride[1], src[2],
					  srcStride[2], dst[0], dstStride[0], dst[1], dstStride[1],
					  dst[2], dstStride[2], width, height);
	default:
		return -1;
	}
}
