#pragma once

#include <obs.h>
#include <util/config-file.h>

#include <ctime>
#include <string>

// The settings of the engine's outputs, read from the profile.

// Our media output, which records and streams.
extern const char mediaOutputId[];

// What the RTC output reads when it is created: the credentials and identifiers of
// "RtcOutput" and the vendor log below the program data.
obs_data_t *MakeRtcCreateSettings(config_t *profile, const char *outputId);
// What the RTC output reads when it starts: the size and rate of the RTC canvas, "VBitrate"
// of "RtcOutput", the CDN address "rtcStreamPath" and "Output"/"MixLayout".
void WriteRtcStartSettings(obs_data_t *settings, config_t *profile);

// The encoding of our media output: the canvas of the mode, "VBitrate", "Preset" and
// "VRateControl" of "SimpleOutput", a key frame every two seconds.
void WriteMediaEncoderSettings(obs_data_t *settings, config_t *profile, int outputMode);
// A stream to "SimpleOutput"/"CDNStreamPath".
void WriteMediaStreamTarget(obs_data_t *settings, config_t *profile);
// A file of a recording started at `now` (RecordFilePath); the path, for the log.
std::string WriteMediaRecordTarget(obs_data_t *settings, config_t *profile, time_t now);

// The start's default record folder (the user's Videos folder) is made when it is missing;
// a folder the user chose is left as it is, so a missing drive is reported, not replaced.
void MakeDefaultRecordFolder(config_t *profile, const std::string &folder);

// "<folder>/<YYYY-MM-DD hh-mm-ss>.<format>" in local time, with " (2)", " (3)" … before the
// extension while a file of that name exists. The extension keeps only the letters and
// digits of the format; an empty one is "flv".
std::string RecordFilePath(const std::string &folder, const std::string &format, time_t now);
