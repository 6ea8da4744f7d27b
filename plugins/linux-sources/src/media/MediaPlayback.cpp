#include "MediaPlayback.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <obs.h>
#include <util/platform.h>

#include <algorithm>

namespace
{

// Sound goes to libobs up to the first mark ahead of the clock and is topped up once less
// than the second is left, mostly while the thread wakes for a picture anyway; a file that
// stores its sound far before its pictures may run it up to the third ahead. Decoding
// starts again once less than the fourth is decoded ahead and goes on up to the fifth, or
// as many pictures as take the bytes of the sixth: woken for every picture, a decoder
// spends more time refilling its caches than decoding.
const int64_t kAudioAheadNs = 200000000;
const int64_t kAudioLowNs = 100000000;
const int64_t kAudioAheadMostNs = 1500000000;
const int64_t kVideoAheadNs = 150000000;
const int64_t kDecodeAheadNs = 500000000;
const int64_t kDecodeAheadBytes = 48 << 20;
// While playing, the thread looks at its clock at least this often.
const int64_t kLongestWaitNs = 50000000;
// A file whose sound and pictures end this much before its stated length is cut short.
const int64_t kCutShortNs = 500000000;
// A paused seek decodes at most this many frames to find the picture to show.
const int kPreviewFrames = 600;

int64_t Now()
{
	return int64_t(os_gettime_ns());
}

} // namespace

MediaPlayback::MediaPlayback(MediaPlayer &player, obs_source_t *source)
    : player(player), output(source)
{
}

MediaPlayback::~MediaPlayback()
{
	ClearQueue();
	decoder.reset();
}

void MediaPlayback::Handle(const MediaPlayer::Command &command)
{
	switch (command.kind) {
	case MediaPlayer::Command::File:
		ClearQueue();
		decoder.reset();
		output.Clear();
		Report(false);
		path = command.path;
		state = path.empty() ? State::Idle : State::Opening;
		position = 0;
		wantPlay = false;
		openLog.Reset();
		break;
	case MediaPlayer::Command::Play:
		wantPlay = command.play;
		if (!wantPlay && state == State::Playing)
			Pause();
		else if (wantPlay && state == State::Failed)
			state = State::Opening; // the file may be there now
		else if (wantPlay && state == State::Idle)
			Report(false, true); // nothing to play
		if (state == State::Idle)
			wantPlay = false;
		break;
	case MediaPlayer::Command::Stop:
		wantPlay = false;
		if (state == State::Playing || state == State::Paused || state == State::Ready ||
		    state == State::Ended)
			StopAtStart();
		break;
	case MediaPlayer::Command::Seek:
		SeekTo(std::max<int64_t>(0, command.ms) * 1000000);
		break;
	}
	Publish();
}

int64_t MediaPlayback::Step()
{
	if (state == State::Opening)
		Open();
	if (wantPlay && (state == State::Ready || state == State::Paused || state == State::Ended))
		StartPlaying();
	return state == State::Playing ? PlayStep() : -1;
}

void MediaPlayback::Open()
{
	const uint64_t generation = player.fileGeneration;
	MediaPlayer *owner = &player;
	auto interrupted = [owner, generation] {
		return owner->quitting || owner->fileGeneration != generation;
	};
	decoder = std::make_unique<MediaDecoder>();
	std::string error;
	if (!decoder->Open(path, interrupted, error)) {
		decoder.reset();
		if (interrupted())
			return; // a new file or the end of the source: its command follows
		openLog.Report(LOG_WARNING, "cannot play '" + path + "': " + error);
		state = State::Failed;
		Publish();
		if (wantPlay)
			Report(false, true);
		wantPlay = false;
		return;
	}
	problemNoted = false;
	state = State::Ready;
	atPosition = position == 0;
	Publish();
}

void MediaPlayback::StartPlaying()
{
	const int64_t from = state == State::Ended ? 0 : position;
	if (!atPosition && !decoder->Seek(from) && state == State::Ended) {
		wantPlay = false; // a pipe cannot go back; a paused one goes on where it was
		Report(false, true);
		return;
	}
	ClearQueue();
	atPosition = false;
	discardBefore = from;
	audioEnd = soundOut = videoEnd = from;
	ended = false;
	base = Now() - from;
	resync = true;
	// libobs takes an async picture at the first video tick after it arrives and gives the
	// canvas frame that tick's time: a picture handed over on time reaches the canvas about
	// two frame intervals after the sound of the same moment reaches the mix.
	videoLead = 2 * int64_t(obs_get_frame_interval_ns());
	state = State::Playing;
	Publish();
	Report(true);
}

void MediaPlayback::Pause()
{
	position = std::clamp<int64_t>(
	    Now() - base, 0, decoder->DurationNs() > 0 ? decoder->DurationNs() : INT64_MAX);
	ClearQueue();
	atPosition = false; // sound ahead of the clock was handed out: resuming seeks back
	state = State::Paused;
	Report(false);
}

void MediaPlayback::StopAtStart()
{
	ClearQueue();
	output.Clear();
	position = 0;
	atPosition = false;
	state = State::Paused;
	Report(false);
}

void MediaPlayback::SeekTo(int64_t ns)
{
	if (state == State::Opening) {
		position = ns;
		return;
	}
	if (!decoder || (state != State::Playing && state != State::Paused &&
			 state != State::Ready && state != State::Ended))
		return;
	if (decoder->DurationNs() > 0 && ns >= decoder->DurationNs()) {
		End(); // past the end: it ends there
		return;
	}
	if (state != State::Playing) {
		position = ns;
		state = State::Paused;
		Preview(ns);
		return;
	}
	if (!decoder->Seek(ns))
		return;
	ClearQueue();
	discardBefore = ns;
	audioEnd = soundOut = videoEnd = ns;
	ended = false;
	base = Now() - ns;
	resync = true;
}

// The picture at the time, shown at once while paused.
void MediaPlayback::Preview(int64_t ns)
{
	atPosition = false;
	if (!decoder->HasVideo() || !decoder->Seek(ns))
		return;
	for (int i = 0; i < kPreviewFrames; ++i) {
		AVFrame *frame = nullptr;
		MediaDecoder::Result result = decoder->Next(frame);
		if (result == MediaDecoder::Result::End)
			return;
		if (result != MediaDecoder::Result::Video)
			continue;
		if (decoder->TimeNs(frame, true) + decoder->FrameNs() > ns) {
			std::string problem;
			if (!output.Video(frame, uint64_t(Now()), problem))
				NoteProblem(problem);
			return;
		}
	}
}

void MediaPlayback::End()
{
	const int64_t length = std::max(audioEnd, videoEnd);
	if (state == State::Playing && player.loop && length > 0 && decoder->Seek(0)) {
		ClearQueue();
		base += length; // the next round goes on on the same clock
		discardBefore = audioEnd = soundOut = videoEnd = 0;
		ended = false;
		Publish();
		return;
	}
	ClearQueue();
	output.Clear();
	state = State::Ended;
	position = 0;
	atPosition = false;
	wantPlay = false;
	Publish();
	Report(false);
}

int64_t MediaPlayback::PlayStep()
{
	int64_t media = Now() - base;
	OutputDue(media);
	if (NeedRead(media)) {
		do {
			if (!DecodeOne()) {
				ended = true;
				break;
			}
		} while (NeedRead(media) || KeepReading(media));
	}
	media = Now() - base;
	OutputDue(media);
	if (ended && pictures.Count() == 0 && sound.Count() == 0) {
		const int64_t length = std::max(audioEnd, videoEnd);
		if (media >= length) {
			const int64_t duration = decoder->DurationNs();
			if (duration > 0 && length + kCutShortNs < duration)
				NoteProblem("ends after " + std::to_string(length / 1000000) +
					    " ms of its " + std::to_string(duration / 1000000) +
					    " ms: the file is cut short");
			End();
			return state == State::Playing ? Now() : -1;
		}
		return base + length;
	}
	int64_t next = Now() + kLongestWaitNs;
	if (pictures.Count() > 0)
		next = std::min(next, base + pictures.FrontNs() - videoLead);
	if (sound.Count() > 0)
		next = std::min(next, base + soundOut - kAudioLowNs);
	else if (decoder->HasAudio() && !ended && PicturesRoom())
		next = std::min(next, base + audioEnd - kAudioLowNs);
	return next;
}

// Decoders hand out a picture some packets after they got it, so pictures are decoded a
// little ahead too, and each goes out on time from the queue.
bool MediaPlayback::NeedRead(int64_t media) const
{
	if (ended || pictures.Full())
		return false;
	const bool audioWanted =
	    decoder->HasAudio() && audioEnd - media < kAudioAheadNs && PicturesRoom();
	const bool videoWanted =
	    decoder->HasVideo() && (pictures.Count() == 0 || videoEnd - media < kVideoAheadNs);
	// Sound far ahead in the file's order: the pictures catch up as they fall due.
	if (pictures.Count() > 0 && audioEnd - media > kAudioAheadMostNs)
		return false;
	return audioWanted || videoWanted;
}

// Once started, decoding goes on while the caches are warm, until the pictures (the sound
// of a file without pictures) are decoded well ahead.
bool MediaPlayback::KeepReading(int64_t media) const
{
	if (ended || pictures.Full() || sound.Full() ||
	    (pictures.Count() > 0 && audioEnd - media > kAudioAheadMostNs))
		return false;
	if (!decoder->HasVideo())
		return audioEnd - media < kDecodeAheadNs;
	return videoEnd - media < kDecodeAheadNs && PicturesRoom();
}

bool MediaPlayback::PicturesRoom() const
{
	return !pictures.Full() &&
	       int64_t(pictures.Count() + 1) * pictureBytes <= kDecodeAheadBytes;
}

bool MediaPlayback::DecodeOne()
{
	AVFrame *frame = nullptr;
	const MediaDecoder::Result result = decoder->Next(frame);
	if (!decoder->Damage().empty())
		NoteProblem(decoder->Damage());
	if (result == MediaDecoder::Result::End)
		return false;
	const bool video = result == MediaDecoder::Result::Video;
	const int64_t at = decoder->TimeNs(frame, video);
	const int64_t end = at + (video ? decoder->FrameNs()
				  : frame->sample_rate > 0
				      ? int64_t(frame->nb_samples) * 1000000000 / frame->sample_rate
				      : 0);
	if (end <= discardBefore)
		return true;
	if (resync) { // the clock starts with the first frame kept, however long the decoding took
		base = Now() - discardBefore;
		resync = false;
		Publish();
	}
	if (video) {
		pictureBytes = av_image_get_buffer_size(AVPixelFormat(frame->format), frame->width,
							frame->height, 1);
		pictures.Push(frame, at);
		videoEnd = std::max(videoEnd, end);
		return true;
	}
	if (sound.Full())
		HandOutSound(); // far ahead of pictures still to come: it goes out early
	sound.Push(frame, at);
	audioEnd = std::max(audioEnd, end);
	return true;
}

// Late pictures are skipped, so a slow machine shows the newest one due.
void MediaPlayback::OutputDue(int64_t media)
{
	while (sound.Count() > 0 && soundOut - media < kAudioAheadNs)
		HandOutSound();
	media += videoLead;
	while (pictures.Count() > 0 && pictures.FrontNs() <= media) {
		if (pictures.Count() == 1 || pictures.SecondNs() > media) {
			std::string problem;
			if (!output.Video(pictures.Front(), uint64_t(base + pictures.FrontNs()),
					  problem))
				NoteProblem(problem);
		}
		pictures.Pop();
	}
}

void MediaPlayback::HandOutSound()
{
	const AVFrame *frame = sound.Front();
	const int64_t at = sound.FrontNs();
	std::string problem;
	if (!output.Audio(frame, uint64_t(base + at), problem))
		NoteProblem(problem);
	if (frame->sample_rate > 0)
		soundOut = std::max(soundOut, at + int64_t(frame->nb_samples) * 1000000000 /
							   frame->sample_rate);
	sound.Pop();
}

void MediaPlayback::ClearQueue()
{
	pictures.Clear();
	sound.Clear();
}

// The status goes out first, so whoever hears of the change reads the new progress.
void MediaPlayback::Report(bool playing, bool evenIfUnchanged)
{
	if (playing == reported && !evenIfUnchanged)
		return;
	reported = playing;
	Publish();
	if (player.playChanged)
		player.playChanged(playing);
}

// One line per opened file, however much of it is damaged.
void MediaPlayback::NoteProblem(const std::string &problem)
{
	if (problemNoted)
		return;
	problemNoted = true;
	SourceLog(LOG_WARNING, "ffmpeg_source", "'%s' %s", path.c_str(), problem.c_str());
}

void MediaPlayback::Publish()
{
	MediaPlayer::Status status;
	status.state = state;
	status.durationNs = decoder ? decoder->DurationNs() : 0;
	status.baseNs = base;
	status.positionNs = position;
	player.Publish(status);
}
