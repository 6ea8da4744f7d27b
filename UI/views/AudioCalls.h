#pragma once

#include <obs.hpp>

#include <cstdint>

// The libobs and room-client calls of the audio controls.

// The source of a libobs output channel (the engine's ChannelDesktopAudio or
// ChannelMicrophone), with a reference of its own; null while libobs does not run or the
// channel is empty.
OBSSource GetOutputChannelSource(uint32_t channel);

// Mutes or unmutes a microphone for the user. The microphone of channel 2 goes through the
// room client's local mute, so the local user's record, the RTC stream and every widget
// that follows "OnLocalMuteAudio" change with the source; any other source is set directly.
void RequestMicrophoneMute(obs_source_t *source, bool mute);
