/*
 * Inspects media by running ffprobe and ffmpeg as child processes and by reading the bytes of FLV
 * and MP4 containers directly. ProbeMedia turns ffprobe's JSON into a MediaProbe;
 * WaitForStreamPastItsStart polls it for a live stream, and ExpectRecording compares it with the
 * expected values. ExpectRecording then adds the peak volume and the container check, which loads
 * the whole file into memory. The calls block their thread while a child process runs and share no
 * state with each other.
 */
#include "MediaProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace
{

// ffprobe writes rates as fractions: "30000/1001" gives about 29.97, and "0/0" gives 0 instead of
// a division by zero.
double ParseRate(const QString &rate)
{
	QStringList parts = rate.split('/');
	if (parts.size() != 2 || parts[1].toDouble() == 0)
		return 0;
	return parts[0].toDouble() / parts[1].toDouble();
}

// Takes at most 4 bytes, most significant first: 00 01 02 gives 258. It checks no bounds, so
// callers compare the offset with the size beforehand.
uint32_t BigEndian(const unsigned char *at, int bytes)
{
	uint32_t value = 0;
	for (int i = 0; i < bytes; ++i)
		value = value << 8 | at[i];
	return value;
}

// The numbers of FLV's "onMetaData" (an AMF0 array in the first tag), by name.
bool ReadFlvNumbers(const std::string &data, std::map<std::string, double> &numbers,
		    std::string &problem)
{
	const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
	const size_t size = data.size();
	if (size < 13 || data.compare(0, 3, "FLV") != 0) {
		problem = "not an FLV file";
		return false;
	}
	// The header states its own length at offset 5. With the usual 9, plus the 4-byte size field,
	// the first tag starts at 13.
	size_t at = BigEndian(bytes + 5, 4) + 4; // past the header and the first tag size
	// A tag header takes 11 bytes, and type 18 marks script data, the kind that carries the
	// metadata.
	if (at + 11 > size || bytes[at] != 18) {
		problem = "no metadata tag first";
		return false;
	}
	// The tag's own 3-byte body length bounds the reads below, cut to the file size so that a
	// truncated tag is not read past the data.
	const size_t end = std::min(size, at + 11 + BigEndian(bytes + at + 1, 3));
	at += 11;
	// Reads an AMF0 string, a 2-byte length and then the characters. The position moves only on
	// success.
	auto text = [&](std::string &out) {
		if (at + 2 > end)
			return false;
		const size_t length = BigEndian(bytes + at, 2);
		if (at + 2 + length > end)
			return false;
		out.assign(data, at + 2, length);
		at += 2 + length;
		return true;
	};
	std::string name;
	// The order of these tests matters: the position first passes string marker 2, then the name,
	// and only then stands on marker 8, the array, which needs 5 bytes for itself and its entry
	// count.
	if (at >= end || bytes[at++] != 2 || !text(name) || name != "onMetaData" || at + 5 > end ||
	    bytes[at] != 8) {
		problem = "no onMetaData array";
		return false;
	}
	at += 5;
	std::string key;
	// The entry count is not used: an empty key ends the array.
	while (text(key) && !key.empty() && at < end) {
		const unsigned char type = bytes[at++];
		if (type == 0 && at + 8 <= end) { // number: a big-endian double
			// Shifting the bytes in gives the same bits on a machine of either byte order; memcpy
			// then reinterprets them as a double.
			uint64_t raw = 0;
			for (int i = 0; i < 8; ++i)
				raw = raw << 8 | bytes[at + i];
			double value;
			std::memcpy(&value, &raw, sizeof(value));
			numbers[key] = value;
			at += 8;
		} else if (type == 1 && at + 1 <= end) { // boolean
			at += 1;
		} else if (type == 2) { // string
			std::string ignored;
			if (!text(ignored))
				break;
		} else {
			// The size of other value types is not known here, so reading stops; the numbers found
			// so far are kept and the result is still true.
			break;
		}
	}
	return true;
}

} // namespace

std::string UnfinishedContainer(const std::string &path, double seconds, double tolerance)
{
	std::ifstream in(path, std::ios::binary);
	const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (data.empty())
		return "no file at " + path;
	// The match is case-sensitive. Without a dot, npos + 1 wraps to 0, so the whole path counts as
	// the extension and ends at the last return.
	const std::string extension = path.substr(path.find_last_of('.') + 1);
	if (extension == "flv") {
		std::map<std::string, double> numbers;
		std::string problem;
		if (!ReadFlvNumbers(data, numbers, problem))
			return problem;
		// A missing key reads as 0, which never equals the size here, as empty data was turned
		// away above.
		if (numbers["filesize"] != double(data.size()))
			return "the metadata gives " + std::to_string(numbers["filesize"]) +
			       " bytes for a file of " + std::to_string(data.size());
		// Written as a negated comparison so that NaN fails as well as zero and negative lengths.
		if (!(numbers["duration"] > 0) ||
		    (seconds > 0 && std::fabs(numbers["duration"] - seconds) > tolerance))
			return "the metadata gives a length of " +
			       std::to_string(numbers["duration"]) + " s";
		return "";
	}
	if (extension == "mp4") {
		const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
		std::string last;
		size_t at = 0;
		// Walks the top-level boxes. A length includes its 8-byte header, so a 24-byte box at 0
		// puts the next one at 24.
		while (at + 8 <= data.size()) {
			uint64_t length = BigEndian(bytes + at, 4);
			// A length of 1 means that the real one follows the type as 64 bits.
			if (length == 1 && at + 16 <= data.size())
				length = uint64_t(BigEndian(bytes + at + 8, 4)) << 32 |
					 BigEndian(bytes + at + 12, 4);
			// Lengths below 8 must be refused, since a length of 0 would keep the loop in place
			// forever.
			if (length < 8 || at + length > data.size())
				return "a box runs past the end of the file";
			last.assign(data, at + 4, 4);
			at += length;
		}
		// Up to 7 bytes can be left over, too few for another box header.
		if (at != data.size())
			return "bytes after the last box";
		if (last != "mfra")
			return "the file ends with '" + last + "', not the fragment index";
		return "";
	}
	return "no check for ." + extension + " files";
}

// The pointer leads into streams, so it is valid only while this probe lives and its streams are
// unchanged.
const ProbedStream *MediaProbe::Find(const std::string &type) const
{
	for (const ProbedStream &stream : streams) {
		if (stream.type == type)
			return &stream;
	}
	return nullptr;
}

// 300 packets at 30 frames per second give 10 seconds.
double MediaProbe::VideoSeconds() const
{
	const ProbedStream *video = Find("video");
	return video && video->frameRate > 0 ? video->packets / video->frameRate : 0;
}

MediaProbe ProbeMedia(const std::string &input, bool countPackets, int timeoutMs)
{
	MediaProbe probe;
	QStringList args{"-v", "error", "-show_streams", "-of", "json"};
	if (countPackets)
		args << "-count_packets";
	args << QString::fromStdString(input);

	QProcess ffprobe;
	ffprobe.start("ffprobe", args);
	// The second wait lets the killed process end before its QProcess is destroyed.
	if (!ffprobe.waitForFinished(timeoutMs)) {
		ffprobe.kill();
		ffprobe.waitForFinished();
		probe.error = "ffprobe did not finish";
		return probe;
	}
	if (ffprobe.exitStatus() != QProcess::NormalExit || ffprobe.exitCode() != 0) {
		probe.error = "ffprobe failed: " + ffprobe.readAllStandardError().toStdString();
		return probe;
	}

	QJsonArray streams =
		QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()["streams"].toArray();
	for (const QJsonValue &value : streams) {
		QJsonObject object = value.toObject();
		ProbedStream stream;
		stream.type = object["codec_type"].toString().toStdString();
		stream.codec = object["codec_name"].toString().toStdString();
		stream.width = object["width"].toInt();
		stream.height = object["height"].toInt();
		stream.frameRate = ParseRate(object["r_frame_rate"].toString());
		// ffprobe writes the sample rate and the packet count as JSON strings, so toInt() on the
		// value itself would give 0. Without countPackets the key is absent and packets stays 0.
		stream.sampleRate = object["sample_rate"].toString().toInt();
		stream.channels = object["channels"].toInt();
		stream.packets = object["nb_read_packets"].toString().toInt();
		probe.streams.push_back(stream);
	}
	probe.ok = !probe.streams.empty();
	if (!probe.ok)
		probe.error = "ffprobe found no streams in " + input;
	return probe;
}

bool WaitForStreamPastItsStart(const std::string &url, int timeoutMs)
{
	using Clock = std::chrono::steady_clock;
	const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
	while (Clock::now() < deadline) {
		const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
					 deadline - Clock::now())
					 .count());
		// A probe gets at least a second: one begun with 200 ms left may still run for 1000, so
		// the wait can outlast timeoutMs.
		MediaProbe probe = ProbeMedia(url, false, std::max(1000, left));
		if (probe.ok && probe.Find("video")) {
			// The first packet left before the server had it: the window is over by then.
			std::this_thread::sleep_for(std::chrono::milliseconds(700));
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100)); // not published yet
	}
	return false;
}

long VideoBytesBetween(const std::string &path, double fromSeconds, double toSeconds)
{
	QProcess ffprobe;
	ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
				  "packet=pts_time,size", "-of", "csv=p=0",
				  QString::fromStdString(path)});
	// -1 keeps a failed run apart from a range that holds no bytes.
	if (!ffprobe.waitForFinished(20000))
		return -1;
	long bytes = 0;
	for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
		QList<QByteArray> fields = line.trimmed().split(',');
		// Passes over the empty piece that split() leaves after the last newline.
		if (fields.size() < 2)
			continue;
		double at = fields[0].toDouble();
		// The end is exclusive, so adjoining ranges never count a packet twice.
		if (at >= fromSeconds && at < toSeconds)
			bytes += fields[1].toLong();
	}
	return bytes;
}

double PeakVolumeDb(const std::string &path)
{
	QProcess ffmpeg;
	ffmpeg.start("ffmpeg", {"-hide_banner", "-nostats", "-i", QString::fromStdString(path),
				"-vn", "-af", "volumedetect", "-f", "null", "-"});
	if (!ffmpeg.waitForFinished(20000))
		return -1000;
	// ffmpeg logs the filter's result to standard error, not standard output.
	QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
	int at = log.indexOf("max_volume:");
	if (at < 0)
		return -1000;
	// 11 is the length of "max_volume:". From " -10.5 dB" the part between the first and second
	// space is taken, as the leading space makes part 0 empty.
	return log.mid(at + 11).section(' ', 1, 1).toDouble();
}

void ExpectRecording(const std::string &path, const ExpectedRecording &expected)
{
	MediaProbe probe = ProbeMedia(path, true);
	ASSERT_TRUE(probe.ok) << probe.error;
	const ProbedStream *video = probe.Find("video");
	const ProbedStream *audio = probe.Find("audio");
	// A failed ASSERT returns from this function, so the null pointers are not read below; the
	// calling test itself goes on.
	ASSERT_TRUE(video && audio) << path << " lacks a track";
	EXPECT_EQ(video->codec, "h264");
	EXPECT_EQ(video->width, expected.width);
	EXPECT_EQ(video->height, expected.height);
	EXPECT_NEAR(video->frameRate, expected.frameRate, 0.01);
	if (expected.mostVideoFrames > 0) {
		EXPECT_GE(video->packets, expected.fewestVideoFrames);
		EXPECT_LE(video->packets, expected.mostVideoFrames);
	} else {
		EXPECT_NEAR(probe.VideoSeconds(), expected.seconds, expected.tolerance);
	}
	EXPECT_EQ(audio->codec, "aac");
	EXPECT_EQ(audio->sampleRate, 48000);
	EXPECT_EQ(audio->channels, 2);
	// On a busy machine libobs holds back up to its maximum audio buffering (960 ms) when
	// its audio thread falls behind; what it holds at the stop never reaches the file.
	constexpr double maxAudioBuffering = 0.96;
	// An AAC packet holds 1024 samples per channel: 469 packets at 48000 Hz last about 10.005
	// seconds.
	const double audioSeconds = audio->packets * 1024.0 / audio->sampleRate;
	EXPECT_LE(audioSeconds, expected.seconds + expected.tolerance);
	// Only the lower bound is loosened. For 10 seconds within 0.5 the audio may last from 8.54 to
	// 10.5.
	EXPECT_GE(audioSeconds, expected.seconds - expected.tolerance - maxAudioBuffering);
	// The -1000 of an unreadable file fails here too.
	EXPECT_GT(PeakVolumeDb(path), -30.0) << "the tone did not reach " << path;
	EXPECT_EQ(UnfinishedContainer(path, expected.seconds, expected.tolerance + 0.2), "")
	    << path << " was not finished";
}
