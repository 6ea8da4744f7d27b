#pragma once

#include "MediaDecoder.h"
#include "MediaFrameOutput.h"
#include "MediaFrameQueue.h"
#include "MediaPlayer.h"
#include "common/SourceLog.h"

#include <memory>

// The decode thread's side of a media player: the opened file, the clock and the frames
// on their way to libobs. Sound and pictures carry libobs times on one clock: a frame
// `t` nanoseconds into the file has the time base + t. Sound goes out a little ahead of
// the clock; a picture goes out when the clock reaches it, so both reach the mix and the
// canvas in step. Both are decoded further ahead, in stretches, and wait in queues.
// Decode thread only.
class MediaPlayback
{
public:
	MediaPlayback(MediaPlayer &player, obs_source_t *source);
	~MediaPlayback();
	MediaPlayback(const MediaPlayback &) = delete;
	MediaPlayback &operator=(const MediaPlayback &) = delete;

	void Handle(const MediaPlayer::Command &command);
	// Does what is due; returns the libobs time to be called again, or -1 for the next
	// command only.
	int64_t Step();

private:
	using State = MediaPlayer::State;
	static const int kPictures = 32;

	void Open();
	void StartPlaying();
	void Pause();
	void StopAtStart();
	void SeekTo(int64_t ns);
	void End();
	int64_t PlayStep();
	bool NeedRead(int64_t media) const;
	bool KeepReading(int64_t media) const;
	bool PicturesRoom() const;
	bool DecodeOne();
	void OutputDue(int64_t media);
	void HandOutSound();
	void Preview(int64_t ns);
	void ClearQueue();
	void Report(bool playing, bool evenIfUnchanged = false);
	void NoteProblem(const std::string &problem);
	void Publish();

	MediaPlayer &player;
	MediaFrameOutput output;
	std::unique_ptr<MediaDecoder> decoder;
	StateLog openLog{"ffmpeg_source"};
	std::string path;
	State state = State::Idle;
	bool wantPlay = false;
	bool reported = false;
	bool problemNoted = false;

	// Times in nanoseconds into the file, but `base` (libobs time of the file's start).
	int64_t base = 0;
	int64_t position = 0;      // while not playing
	int64_t discardBefore = 0; // frames that end before it are skipped (after a seek)
	int64_t audioEnd = 0;      // of the sound decoded so far
	int64_t soundOut = 0;      // of the sound handed out so far
	int64_t videoEnd = 0;      // of the pictures decoded so far
	int64_t pictureBytes = 0;  // of the last picture decoded
	bool ended = false;        // the decoder has nothing more
	bool atPosition = false;   // the decoder is set for `position`: nothing read since
	bool resync = false;       // `base` is set again at the first frame kept
	int64_t videoLead = 0;     // pictures go out this much before their time

	MediaFrameQueue pictures{kPictures};
	MediaFrameQueue sound{MediaFrameQueue::kCapacity};
};
