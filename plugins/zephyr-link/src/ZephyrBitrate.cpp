/*
 * Supplies the pixel-count table (1280x720 is 921600 pixels, entry 1000) that the five-argument
 * RtcBitrate turns into a bitrate.
 */
#include "ZephyrBitrate.h"

#include <InterpolationTable.h>

int RtcBitrate(int width, int height, int fps, int bitrate)
{
	static const InterpolationTable pixelTable{
	    {0, 0},          {14400, 150},  {43200, 200},   {57600, 250},   {129600, 350},
	    {230400, 500},   {518400, 850}, {921600, 1000}, {2073600, 2000}};
	return RtcBitrate(pixelTable, width, height, fps, bitrate);
}
