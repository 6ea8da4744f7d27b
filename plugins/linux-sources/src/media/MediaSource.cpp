#include "MediaPlayer.h"
#include "MediaProbe.h"
#include "SourceKinds.h"
#include "common/SourceLog.h"

#include <obs-module.h>

#include <memory>
#include <mutex>
#include <string>

namespace
{

// How long a probe of the play-list (on the program's GUI thread) may take.
const int kProbeTimeoutMs = 2000;
// How long "get_duration" waits for a file that is still opening.
const std::chrono::milliseconds kDurationWait(500);

// "ffmpeg_source": a local media file. The panels drive it through procedures and read
// "isPlay" and "loop" back from its settings, which the procedures keep up to date.
struct MediaSource {
	obs_source_t *source = nullptr;
	std::unique_ptr<MediaPlayer> player;

	// The settings last acted on, so an update that repeats them changes nothing.
	std::mutex mutex;
	bool known = false;
	std::string file;
	bool isPlay = false;
	bool loop = false;
};

void WriteSetting(MediaSource *media, const char *key, bool value)
{
	obs_data_t *settings = obs_source_get_settings(media->source);
	obs_data_set_bool(settings, key, value);
	obs_data_release(settings);
}

const char *MediaName(void *)
{
	return obs_module_text("MediaSource");
}

// Any thread (libobs defers updates of a video source to its video thread).
void MediaUpdate(void *data, obs_data_t *settings)
{
	auto *media = static_cast<MediaSource *>(data);
	const std::string file = obs_data_get_string(settings, "local_file");
	const bool isPlay = obs_data_get_bool(settings, "isPlay");
	const bool loop = obs_data_get_bool(settings, "loop");
	std::lock_guard<std::mutex> lock(media->mutex);
	if (!media->known || file != media->file) {
		media->player->SetFile(file);
		if (isPlay && !file.empty())
			media->player->Play(true);
	} else if (isPlay != media->isPlay) {
		media->player->Play(isPlay);
	}
	if (!media->known || loop != media->loop)
		media->player->SetLoop(loop);
	media->known = true;
	media->file = file;
	media->isPlay = isPlay;
	media->loop = loop;
}

// Procedures: the program's thread.
void ProcPlay(void *data, calldata_t *cd)
{
	auto *media = static_cast<MediaSource *>(data);
	const bool play = calldata_bool(cd, "status");
	{
		std::lock_guard<std::mutex> lock(media->mutex);
		media->isPlay = play;
	}
	WriteSetting(media, "isPlay", play);
	media->player->Play(play);
}

void ProcStop(void *data, calldata_t *)
{
	auto *media = static_cast<MediaSource *>(data);
	{
		std::lock_guard<std::mutex> lock(media->mutex);
		media->isPlay = false;
	}
	WriteSetting(media, "isPlay", false);
	media->player->Stop();
}

void ProcSeek(void *data, calldata_t *cd)
{
	static_cast<MediaSource *>(data)->player->Seek(calldata_int(cd, "time"));
}

void ProcLoop(void *data, calldata_t *cd)
{
	auto *media = static_cast<MediaSource *>(data);
	const bool loop = calldata_bool(cd, "status");
	{
		std::lock_guard<std::mutex> lock(media->mutex);
		media->loop = loop;
	}
	WriteSetting(media, "loop", loop);
	media->player->SetLoop(loop);
}

void ProcGetDuration(void *data, calldata_t *cd)
{
	calldata_set_int(cd, "duration",
			 static_cast<MediaSource *>(data)->player->DurationMs(kDurationWait));
	calldata_set_int(cd, "start", 0);
}

void ProcGetProgress(void *data, calldata_t *cd)
{
	calldata_set_int(cd, "progress", static_cast<MediaSource *>(data)->player->ProgressMs());
}

void *MediaCreate(obs_data_t *settings, obs_source_t *source)
{
	auto *media = new MediaSource;
	media->source = source;
	signal_handler_add(obs_source_get_signal_handler(source), "void play_changed(bool status)");
	proc_handler_t *procs = obs_source_get_proc_handler(source);
	proc_handler_add(procs, "void play(bool status)", ProcPlay, media);
	proc_handler_add(procs, "void stop()", ProcStop, media);
	proc_handler_add(procs, "void seek(int time)", ProcSeek, media);
	proc_handler_add(procs, "void loop(bool status)", ProcLoop, media);
	proc_handler_add(procs, "void get_duration(out int duration, out int start)",
			 ProcGetDuration, media);
	proc_handler_add(procs, "void get_progress(out int progress)", ProcGetProgress, media);
	// The decode thread reports every start and stop of playing.
	media->player = std::make_unique<MediaPlayer>(source, [source](bool playing) {
		calldata_t cd = {};
		calldata_set_bool(&cd, "status", playing);
		signal_handler_signal(obs_source_get_signal_handler(source), "play_changed", &cd);
		calldata_free(&cd);
	});
	MediaUpdate(media, settings);
	return media;
}

void MediaDestroy(void *data)
{
	auto *media = static_cast<MediaSource *>(data);
	media->player.reset();
	delete media;
}

// The play-list dialog's probe of a file it is about to add: {"media_path": path} in,
// "width", "height", "fps" and "bitrate" out. The GUI thread; bounded in time.
bool MediaInfoModified(obs_properties_t *, obs_property_t *list, obs_data_t *settings)
{
	const std::string path = obs_data_get_string(settings, "media_path");
	if (path.empty())
		return false;
	obs_property_list_clear(list);
	MediaInfo info;
	std::string error;
	if (!ProbeMedia(path, kProbeTimeoutMs, info, error)) {
		SourceLog(LOG_WARNING, "ffmpeg_source", "cannot check '%s': %s", path.c_str(),
			  error.c_str());
		return false;
	}
	obs_property_list_add_int(list, "width", info.width);
	obs_property_list_add_int(list, "height", info.height);
	obs_property_list_add_int(list, "fps", info.fps);
	obs_property_list_add_int(list, "bitrate", info.bitrate);
	return true;
}

obs_properties_t *MediaProperties(void *)
{
	obs_properties_t *props = obs_properties_create();
	obs_properties_add_path(props, "local_file", obs_module_text("MediaFile"), OBS_PATH_FILE,
				"Media (*.mp4 *.mkv *.mov *.flv *.avi *.ts *.webm *.mp3 *.aac "
				"*.m4a *.wav *.ogg *.flac);;All (*)",
				nullptr);
	obs_properties_add_bool(props, "loop", obs_module_text("Loop"));
	obs_property_t *info =
	    obs_properties_add_list(props, "media_info", obs_module_text("MediaInfo"),
				    OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
	obs_property_set_visible(info, false);
	obs_property_set_modified_callback(info, MediaInfoModified);
	return props;
}

// A new media item plays its file at once; the play-list switches it off when it must not.
void MediaDefaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "local_file", "");
	obs_data_set_default_bool(settings, "isPlay", true);
	obs_data_set_default_bool(settings, "loop", false);
}

} // namespace

void RegisterMediaSource()
{
	obs_source_info info = {};
	info.id = "ffmpeg_source";
	info.type = OBS_SOURCE_TYPE_INPUT;
	info.output_flags = OBS_SOURCE_ASYNC_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_DO_NOT_DUPLICATE;
	info.icon_type = OBS_ICON_TYPE_MEDIA;
	info.get_name = MediaName;
	info.create = MediaCreate;
	info.destroy = MediaDestroy;
	info.update = MediaUpdate;
	info.get_defaults = MediaDefaults;
	info.get_properties = MediaProperties;
	obs_register_source(&info);
}
