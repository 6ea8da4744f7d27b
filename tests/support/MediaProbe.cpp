#include "MediaProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace
{

double ParseRate(const QString &rate)
{
	QStringList parts = rate.split('/');
	if (parts.size() != 2 || parts[1].toDouble() == 0)
		return 0;
	return parts[0].toDouble() / parts[1].toDouble();
}

} // namespace

const ProbedStream *MediaProbe::Find(const std::string &type) const
{
	for (const ProbedStream &stream : streams) {
		if (stream.type == type)
			return &stream;
	}
	return nullptr;
}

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

long VideoBytesBetween(const std::string &path, double fromSeconds, double toSeconds)
{
	QProcess ffprobe;
	ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
				  "packet=pts_time,size", "-of", "csv=p=0",
				  QString::fromStdString(path)});
	if (!ffprobe.waitForFinished(20000))
		return -1;
	long bytes = 0;
	for (const QByteArray &line : ffprobe.readAllStandardOutput().split('\n')) {
		QList<QByteArray> fields = line.trimmed().split(',');
		if (fields.size() < 2)
			continue;
		double at = fields[0].toDouble();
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
	QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
	int at = log.indexOf("max_volume:");
	if (at < 0)
		return -1000;
	return log.mid(at + 11).section(' ', 1, 1).toDouble();
}

void ExpectRecording(const std::string &path, const ExpectedRecording &expected)
{
	MediaProbe probe = ProbeMedia(path, true);
	ASSERT_TRUE(probe.ok) << probe.error;
	const ProbedStream *video = probe.Find("video");
	const ProbedStream *audio = probe.Find("audio");
	ASSERT_TRUE(video && audio) << path << " lacks a track";
	EXPECT_EQ(video->codec, "h264");
	EXPECT_EQ(video->width, expected.width);
	EXPECT_EQ(video->height, expected.height);
	EXPECT_NEAR(video->frameRate, expected.frameRate, 0.01);
	EXPECT_NEAR(probe.VideoSeconds(), expected.seconds, expected.tolerance);
	EXPECT_EQ(audio->codec, "aac");
	EXPECT_EQ(audio->sampleRate, 48000);
	EXPECT_EQ(audio->channels, 2);
	// On a busy machine libobs holds back up to its maximum audio buffering (960 ms) when
	// its audio thread falls behind; what it holds at the stop never reaches the file.
	constexpr double maxAudioBuffering = 0.96;
	const double audioSeconds = audio->packets * 1024.0 / audio->sampleRate;
	EXPECT_LE(audioSeconds, expected.seconds + expected.tolerance);
	EXPECT_GE(audioSeconds, expected.seconds - expected.tolerance - maxAudioBuffering);
	EXPECT_GT(PeakVolumeDb(path), -30.0) << "the tone did not reach " << path;
}
