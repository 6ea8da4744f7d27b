#include "MediaTestFiles.h"

#include <QProcess>
#include <QStringList>

#include <fstream>
#include <iterator>

bool RunFfmpeg(const std::vector<std::string> &arguments, std::string &error)
{
	QStringList list = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
	for (const std::string &argument : arguments)
		list << QString::fromStdString(argument);
	QProcess ffmpeg;
	ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
	ffmpeg.start("ffmpeg", list);
	if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
	    ffmpeg.exitCode() != 0) {
		error = "ffmpeg " + list.join(' ').toStdString() + ": " +
			ffmpeg.readAll().right(2000).toStdString();
		return false;
	}
	return true;
}

bool MakeClip(const std::string &path, const std::string &video, const std::string &audio,
	      const std::vector<std::string> &encoding, std::string &error)
{
	std::vector<std::string> arguments;
	if (!video.empty())
		arguments.insert(arguments.end(), {"-f", "lavfi", "-i", video});
	if (!audio.empty())
		arguments.insert(arguments.end(), {"-f", "lavfi", "-i", audio});
	arguments.insert(arguments.end(), encoding.begin(), encoding.end());
	arguments.push_back(path);
	return RunFfmpeg(arguments, error);
}

bool WritePrefix(const std::string &from, const std::string &to, double fraction)
{
	std::ifstream in(from, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (bytes.empty())
		return false;
	std::ofstream out(to, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(double(bytes.size()) * fraction));
	return bool(out);
}
