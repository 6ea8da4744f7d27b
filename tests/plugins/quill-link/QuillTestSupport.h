#pragma once

#include "RtcOutputFixture.h"

#include <TRTCProbe.h>

#include <map>
#include <string>

// A quill_link output under a running media core, the TRTC stand-in off any room (it
// answers by itself unless told not to), with the credentials of channel 100002's teacher.
class QuillLinkFixture : public RtcOutputFixture
{
protected:
	void SetUp() override;

	obs_output_t *Create(const std::map<std::string, std::string> &overrides = {},
			     bool mixStreamEnabled = true);
	bool Start(int width = 640, int height = 360, int fps = 15, int bitrate = 400,
		   int mixLayout = 1);
	// Waits for the SDK's callback thread to drain.
	static void Drain();
	static void Emit(std::function<void(trtc::ITRTCCloudCallback *)> call);

	static const char url[];
	static const char room[];
};
