#pragma once

// The output modes the signed-in channel offers the host (the output-mode dialog shows
// these): CDN unless the channel publishes through UCloud's RTC alone, RTC where the room
// has a stage or publishes through RTC alone, Record in the single host's live scene.
struct OfferedOutputModes {
	bool cdn = false;
	bool rtc = false;
	bool record = false;
};
OfferedOutputModes OutputModesOffered();

// The mode the host chose is kept for the channel in global.ini ([OutputMode], the
// channel's number), so the next start of that channel goes on in it.
void KeepOutputModeChoice(int mode);
// Before the engine starts: a kept CDN or Record choice that the channel still offers
// replaces the mode the sign-in gave (RTC where the room may publish into RTC, else CDN).
void RestoreOutputModeChoice();
