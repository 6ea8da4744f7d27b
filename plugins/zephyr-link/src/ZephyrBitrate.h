#pragma once

// The RTC bitrate of zephyr-link: its pixel table with the shared frame-rate factors.
int RtcBitrate(int width, int height, int fps, int bitrate);
