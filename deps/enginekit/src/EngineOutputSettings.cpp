/*
 * Translates the profile into the obs_data settings that the RTC output and the media output read.
 * Both share WriteCanvas for size, frame rate and bitrate, so the two outputs follow the same
 * checks on stored values. The media output also needs a target, a stream or a file. For a file,
 * the default folder is made if needed and a free name is chosen before the settings are written.
 */
#include "EngineOutputSettings.h"
#include "EngineProfile.h"
#include "enginekit/EnginePaths.h"
#include "enginekit/LiveCoreEngine.h"

#include <util/platform.h>

#include <cctype>

const char mediaOutputId[] = "ffmpeg_av_output";

namespace
{

std::string ProfileString(config_t *profile, const char *section, const char *key)
{
	// config_get_string returns null for a key with neither a value nor a default, and a
	// std::string must not be built from null.
	const char *value = config_get_string(profile, section, key);
	return value ? value : "";
}

// A value the user emptied falls back to the start's default.
std::string StringOrDefault(config_t *profile, const char *section, const char *key)
{
	// libobs falls back to the default only when the key has no stored value; one stored as empty
	// comes back empty, so the default is asked for separately. An emptied "Preset" thus gives
	// "veryfast".
	std::string value = ProfileString(profile, section, key);
	if (value.empty()) {
		const char *fallback = config_get_default_string(profile, section, key);
		value = fallback ? fallback : "";
	}
	return value;
}

void WriteCanvas(obs_data_t *settings, config_t *profile, int outputMode)
{
	// The canvas comes checked and turned to the profile's orientation, so the raw size keys
	// should not be read here instead.
	CanvasSettings canvas = CanvasFromProfile(profile, outputMode);
	obs_data_set_int(settings, RtcOutput::Key::Width, canvas.width);
	obs_data_set_int(settings, RtcOutput::Key::Height, canvas.height);
	obs_data_set_int(settings, RtcOutput::Key::Fps, canvas.fps);
	obs_data_set_int(settings, RtcOutput::Key::Bitrate, ProfileBitrate(profile, outputMode));
}

} // namespace

// The caller owns the returned settings and releases them with obs_data_release.
obs_data_t *MakeRtcCreateSettings(config_t *profile, const char *outputId)
{
	namespace Key = RtcOutput::Key;
	// The output's key and the profile's in "RtcOutput".
	static const struct {
		const char *setting;
		// The names differ in places: Token is read from "ChannelKey" and Channel from
		// "ChannelId".
		const char *profileKey;
	} texts[] = {
	    {Key::AppId, "AppId"},       {Key::AppKey, "AppKey"},     {Key::Token, "ChannelKey"},
	    {Key::Channel, "ChannelId"}, {Key::RtcUid, "RTCUid"},     {Key::UserType, "UserType"},
	    {Key::CdnAppId, "CdnAppId"}, {Key::CdnBizId, "CdnBizId"},
	    {Key::CdnBackground, "CdnBackground"},
	};
	obs_data_t *settings = obs_data_create();
	for (const auto &text : texts)
		obs_data_set_string(settings, text.setting,
				    ProfileString(profile, "RtcOutput", text.profileKey).c_str());
	obs_data_set_bool(settings, Key::MixStreamEnabled,
			  config_get_bool(profile, "RtcOutput", "MixStreamEnabled"));

	char logPath[512];
	std::string relative = std::string("korvolive-studio/logs/") + outputId + ".log";
	// Without a usable data folder, or with a path over 511 characters, the log path is left unset
	// and the other settings are still returned.
	if (GetProgramDataPath(logPath, sizeof(logPath), relative.c_str()) > 0)
		obs_data_set_string(settings, Key::LogPath, logPath);
	return settings;
}

void WriteRtcStartSettings(obs_data_t *settings, config_t *profile)
{
	WriteCanvas(settings, profile, OutputModeRTC);
	obs_data_set_string(settings, RtcOutput::Key::Url,
			    ProfileString(profile, "RtcOutput", "rtcStreamPath").c_str());
	obs_data_set_int(settings, RtcOutput::Key::MixLayout,
			 config_get_int(profile, "Output", "MixLayout"));
}

void WriteMediaEncoderSettings(obs_data_t *settings, config_t *profile, int outputMode)
{
	// Our media output reads the same "width", "height", "fps" and "bitrate".
	WriteCanvas(settings, profile, outputMode);
	obs_data_set_string(settings, "preset",
			    StringOrDefault(profile, "SimpleOutput", "Preset").c_str());
	obs_data_set_string(settings, "rate_control",
			    StringOrDefault(profile, "SimpleOutput", "VRateControl").c_str());
	// In seconds, not frames: at 15 frames per second a key frame comes every 30 frames.
	obs_data_set_int(settings, "keyint_sec", 2);
}

void WriteMediaStreamTarget(obs_data_t *settings, config_t *profile)
{
	// Both target functions write "url" and "path", so settings that served a recording before do
	// not keep its file.
	obs_data_set_string(settings, "url",
			    ProfileString(profile, "SimpleOutput", "CDNStreamPath").c_str());
	obs_data_set_string(settings, "path", "");
}

std::string WriteMediaRecordTarget(obs_data_t *settings, config_t *profile, time_t now)
{
	std::string format = StringOrDefault(profile, "SimpleOutput", "RecFormat");
	const std::string folder = StringOrDefault(profile, "SimpleOutput", "FilePath");
	// Comes before the file name is chosen, so that the folder can exist by the time the output
	// opens the file.
	MakeDefaultRecordFolder(profile, folder);
	std::string path = RecordFilePath(folder, format, now);
	obs_data_set_string(settings, "url", "");
	obs_data_set_string(settings, "path", path.c_str());
	// Our media output refuses a container it does not write, with its own stop code.
	obs_data_set_string(settings, "format", format.c_str());
	return path;
}

void MakeDefaultRecordFolder(config_t *profile, const std::string &folder)
{
	const char *fallback = config_get_default_string(profile, "SimpleOutput", "FilePath");
	// The folders are compared as text, so the default path written with an extra slash counts as
	// the user's own choice and is not made.
	if (!fallback || folder != fallback || folder.empty() || os_file_exists(folder.c_str()))
		return;
	// A failure is only logged; the caller still gets its path, and opening the file is left to
	// the output.
	if (os_mkdirs(folder.c_str()) == MKDIR_ERROR)
		blog(LOG_WARNING, "[engine]: the record folder '%s' cannot be made", folder.c_str());
	else
		blog(LOG_INFO, "[engine]: made the record folder '%s'", folder.c_str());
}

std::string RecordFilePath(const std::string &folder, const std::string &format, time_t now)
{
	std::string extension;
	// Dropping everything but letters and digits keeps a slash or a dot in the stored format from
	// changing the path: "../mp4" gives "mp4". The cast is needed because isalnum is undefined for
	// negative values.
	for (char c : format) {
		if (isalnum(static_cast<unsigned char>(c)))
			extension += c;
	}
	if (extension.empty())
		extension = "flv";

	std::string base = folder;
	// "/videos//" becomes "/videos", while a lone "/" is kept as the root.
	while (base.size() > 1 && base.back() == '/')
		base.pop_back();
	struct tm local = {};
	localtime_r(&now, &local);
	char stamp[32];
	// Hyphens stand in the time because some file systems refuse colons in names.
	strftime(stamp, sizeof(stamp), "%Y-%m-%d %H-%M-%S", &local);
	base += "/";
	base += stamp;

	// Two starts within a second keep both files.
	std::string path = base + "." + extension;
	for (int copy = 2; os_file_exists(path.c_str()) && copy < 1000; ++copy)
		path = base + " (" + std::to_string(copy) + ")." + extension;
	return path;
}
