#include "MediaOutput.h"

#include <media-io/audio-io.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{

const char outputId[] = "ffmpeg_av_output";
// libobs ends a lost session's data capture on a thread of its own, which waits for its
// video and audio threads; on a busy machine the reconnect may come before that is done.
// A new session's capture begins once it is, or the session fails after this long.
const std::chrono::milliseconds captureWait(5000);
const std::chrono::milliseconds captureRetry(10);

MediaOutput *Self(void *data)
{
	return static_cast<MediaOutput *>(data);
}

const char *GetName(void *)
{
	return "Korvo Record and Stream Output";
}

void *Create(obs_data_t *settings, obs_output_t *output)
{
	return new MediaOutput(settings, output);
}

void Destroy(void *data)
{
	delete Self(data);
}

bool Start(void *data)
{
	return Self(data)->Start();
}

void Stop(void *data, uint64_t ts)
{
	Self(data)->Stop(ts);
}

// libobs video thread.
void RawVideo(void *data, video_data *frame)
{
	Self(data)->Pipeline().PushVideo(frame->data, frame->linesize, frame->timestamp);
}

// libobs audio thread.
void RawAudio(void *data, audio_data *frames)
{
	Self(data)->Pipeline().PushAudio(frames->data, frames->frames, frames->timestamp);
}

void Update(void *data, obs_data_t *settings)
{
	Self(data)->Update(settings);
}

void Defaults(obs_data_t *settings)
{
	obs_data_set_default_string(settings, "format", "flv");
	obs_data_set_default_int(settings, "bitrate", 2500);
	obs_data_set_default_string(settings, "preset", "veryfast");
	obs_data_set_default_string(settings, "rate_control", "CBR");
	obs_data_set_default_int(settings, "crf", 23);
	obs_data_set_default_int(settings, "keyint_sec", 2);
	obs_data_set_default_int(settings, "audio_bitrate", 128);
	obs_data_set_default_int(settings, "reconnect_retries", 10);
	obs_data_set_default_int(settings, "reconnect_delay_sec", 2);
	obs_data_set_default_int(settings, "drop_threshold_ms", 700);
}

int DroppedFrames(void *data)
{
	return Self(data)->Pipeline().DroppedFrames();
}

float Congestion(void *data)
{
	return Self(data)->Pipeline().Congestion();
}

uint64_t TotalBytes(void *data)
{
	return Self(data)->Pipeline().TotalBytes();
}

int ConnectTimeMs(void *data)
{
	return Self(data)->Pipeline().ConnectTimeMs();
}

} // namespace

void MediaOutput::Register()
{
	obs_output_info info = {};
	info.id = outputId;
	info.flags = OBS_OUTPUT_AV;
	info.get_name = GetName;
	info.create = Create;
	info.destroy = Destroy;
	info.start = ::Start;
	info.stop = ::Stop;
	info.raw_video = RawVideo;
	info.raw_audio = RawAudio;
	info.update = ::Update;
	info.get_defaults = Defaults;
	info.get_total_bytes = TotalBytes;
	info.get_dropped_frames = DroppedFrames;
	info.get_congestion = Congestion;
	info.get_connect_time_ms = ConnectTimeMs;
	obs_register_output(&info);
}

MediaOutput::MediaOutput(obs_data_t *, obs_output_t *out) : output(out), pipeline(this)
{
	signal_handler_connect(obs_output_get_signal_handler(output), "stop", OnStopSignal, this);
}

MediaOutput::~MediaOutput()
{
	detached = true;
	signal_handler_disconnect(obs_output_get_signal_handler(output), "stop", OnStopSignal,
				  this);
	pipeline.Shutdown();
}

MediaSettings MediaOutput::ReadSettings(obs_data_t *data) const
{
	MediaSettings settings;
	const char *url = obs_data_get_string(data, "url");
	settings.target = *url ? url : obs_data_get_string(data, "path");
	settings.format = obs_data_get_string(data, "format");

	obs_video_info ovi = {};
	obs_get_video_info(&ovi);
	uint32_t width = uint32_t(obs_data_get_int(data, "width"));
	uint32_t height = uint32_t(obs_data_get_int(data, "height"));
	// NV12 and H.264 want even sizes.
	settings.width = (width ? width : ovi.output_width) & ~1u;
	settings.height = (height ? height : ovi.output_height) & ~1u;
	settings.fpsNum = ovi.fps_num ? ovi.fps_num : 30;
	settings.fpsDen = ovi.fps_den ? ovi.fps_den : 1;
	double canvasFps = double(settings.fpsNum) / settings.fpsDen;
	double fps = double(obs_data_get_int(data, "fps"));
	settings.frameDivisor = fps > 0 ? uint32_t(std::max(1.0, std::round(canvasFps / fps))) : 1;

	settings.videoKbps = int(obs_data_get_int(data, "bitrate"));
	settings.preset = obs_data_get_string(data, "preset");
	settings.rateControl = ParseRateControl(obs_data_get_string(data, "rate_control"));
	settings.crf = int(obs_data_get_int(data, "crf"));
	settings.keyframeSec = std::max(1, int(obs_data_get_int(data, "keyint_sec")));
	settings.audioKbps = int(obs_data_get_int(data, "audio_bitrate"));
	settings.dropThresholdMs = int(obs_data_get_int(data, "drop_threshold_ms"));

	obs_audio_info oai = {};
	if (obs_get_audio_info(&oai)) {
		settings.sampleRate = oai.samples_per_sec;
		settings.channels = int(get_audio_channels(oai.speakers));
	}
	return settings;
}

bool MediaOutput::Start()
{
	// libobs's reconnect thread drops what a start returns: a reconnect hands over and
	// reports how it went, and finds out whether the capture can begin once connected.
	if (!obs_output_reconnecting(output) && !obs_output_can_begin_data_capture(output, 0))
		return false;
	obs_data_t *data = obs_output_get_settings(output);
	MediaSettings settings = ReadSettings(data);
	int retries = int(obs_data_get_int(data, "reconnect_retries"));
	int delay = int(obs_data_get_int(data, "reconnect_delay_sec"));
	obs_data_release(data);

	video_scale_info video = {};
	video.format = VIDEO_FORMAT_NV12;
	video.width = settings.width;
	video.height = settings.height;
	video.range = VIDEO_RANGE_PARTIAL;
	video.colorspace = VIDEO_CS_709;
	obs_output_set_video_conversion(output, &video);
	audio_convert_info audio = {};
	audio.samples_per_sec = settings.sampleRate;
	audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
	obs_audio_info oai = {};
	obs_get_audio_info(&oai);
	audio.speakers = oai.speakers;
	obs_output_set_audio_conversion(output, &audio);
	// Only a lost stream is worth another try; a file that failed fails again.
	obs_output_set_reconnect_settings(output, settings.IsStream() ? std::max(0, retries) : 0,
					  std::max(1, delay));

	// Before the run: it may end, and libobs raise "stop", before Start returns.
	expectsStop = true;
	if (pipeline.Start(settings))
		return true;
	expectsStop = false;
	return false;
}

void MediaOutput::Stop(uint64_t ts)
{
	// No run open: libobs waits to reconnect, or the run has just reported its end.
	if (!pipeline.Stop(ts) && expectsStop.exchange(false))
		obs_output_signal_stop(output, OBS_OUTPUT_SUCCESS);
}

void MediaOutput::Update(obs_data_t *settings)
{
	pipeline.SetVideoBitrate(int(obs_data_get_int(settings, "bitrate")));
}

void MediaOutput::OnStarted()
{
	if (detached)
		return;
	const auto giveUpAt = std::chrono::steady_clock::now() + captureWait;
	bool waited = false;
	while (!obs_output_begin_data_capture(output, 0)) {
		// A stop ends the run as a stop; the output's destruction stops it too.
		if (pipeline.Stopping())
			return;
		if (!waited) {
			blog(LOG_INFO, "[media-output]: waiting for libobs to end the last session's "
				       "capture");
			waited = true;
		}
		if (std::chrono::steady_clock::now() >= giveUpAt) {
			pipeline.Abandon("libobs did not hand over its audio and video");
			return;
		}
		std::this_thread::sleep_for(captureRetry);
	}
}

void MediaOutput::OnFailed(int code, const std::string &message)
{
	if (detached)
		return;
	obs_output_set_last_error(output, message.c_str());
	obs_output_signal_stop(output, code);
}

void MediaOutput::OnFinished()
{
	if (!detached)
		obs_output_signal_stop(output, OBS_OUTPUT_SUCCESS);
}

void MediaOutput::OnStopSignal(void *data, calldata_t *)
{
	Self(data)->expectsStop = false;
}
