#pragma once

#include <obs.hpp>

#include <cstdint>

// The libobs, engine and room-client calls of the audio controls, in one place.

// The source of a libobs output channel (1 desktop audio, 2 microphone), with a reference
// of its own; null while libobs does not run or the channel is empty.
OBSSource GetOutputChannelSource(uint32_t channel);

// Mutes or unmutes a microphone for the user. The microphone of channel 2 goes through the
// room client's local mute, so the local user's record, the RTC stream and every widget
// that follows "OnLocalMuteAudio" change with the source; any other source is set directly.
void RequestMicrophoneMute(obs_source_t *source, bool mute);

// The RTC output's playback device: its volume 0..100 and its mute; 0 and false while
// there is no RTC output.
int GetPlaybackVolume();
bool GetPlaybackDeviceMute();
void SetPlaybackVolume(int volume);
