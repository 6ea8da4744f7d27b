/*
 * Makes media files for tests in two ways: by running ffmpeg, or by putting the bytes of an AVI
 * together in memory. MakeClip only arranges arguments and passes them to RunFfmpeg, which waits
 * for the process to end. WriteMjpegAvi builds its file from the inside out, picture first and
 * RIFF wrapper last, because a chunk's size stands before its data. Failure is a false return,
 * with text only from the ffmpeg route.
 */
#include "MediaTestFiles.h"

#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <fstream>
#include <iterator>

bool RunFfmpeg(const std::vector<std::string> &arguments, std::string &error)
{
	QStringList list = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
	for (const std::string &argument : arguments)
		list << QString::fromStdString(argument);
	QProcess ffmpeg;
	// ffmpeg writes its errors to stderr; merging the channels lets the one readAll below pick
	// them up.
	ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
	ffmpeg.start("ffmpeg", list);
	// A false wait covers both a program that could not start and one still running after two
	// minutes. The exit status is tested before the code, which means nothing after a crash.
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
	// Each input's options must stand before its own -i, and the output options after the last
	// input. With both graphs given, video is input 0 and audio input 1.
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
	// A file that cannot be opened ends up here too, since its stream yields no bytes.
	if (bytes.empty())
		return false;
	std::ofstream out(to, std::ios::binary | std::ios::trunc);
	// The product is cut to whole bytes: 1001 bytes at 0.5 give 500. The fraction must lie between
	// 0 and 1.
	out.write(bytes.data(), std::streamsize(double(bytes.size()) * fraction));
	return bool(out);
}

namespace
{

void Put16(std::string &out, unsigned value)
{
	out += char(value & 0xFF);
	out += char((value >> 8) & 0xFF);
}

void Put32(std::string &out, uint32_t value)
{
	Put16(out, value & 0xFFFF);
	Put16(out, value >> 16);
}

void PutBig16(std::string &out, unsigned value)
{
	out += char((value >> 8) & 0xFF);
	out += char(value & 0xFF);
}

// A RIFF chunk: its code, its size, its data padded to an even size.
std::string Chunk(const char *code, const std::string &data)
{
	std::string out(code, 4);
	// The size leaves out the code, the size field and the padding: 5 bytes of data record 5 but
	// occupy 14.
	Put32(out, uint32_t(data.size()));
	out += data;
	if (data.size() % 2)
		out += '\0';
	return out;
}

std::string List(const char *kind, const std::string &data)
{
	return Chunk("LIST", std::string(kind, 4) + data);
}

// A baseline grey JPEG: one component, a Huffman table of one code for the DC of zero and
// one for the end of each block, so every block is two zero bits.
std::string GreyJpeg(unsigned width, unsigned height)
{
	std::string out("\xFF\xD8", 2);
	out += std::string("\xFF\xDB", 2);
	PutBig16(out, 67);
	out += '\0';
	out += std::string(64, '\x01');
	out += std::string("\xFF\xC0", 2);
	PutBig16(out, 11);
	out += '\x08';
	PutBig16(out, height);
	PutBig16(out, width);
	out += std::string("\x01\x01\x11\x00", 4);
	for (char table : {'\x00', '\x10'}) {
		out += std::string("\xFF\xC4", 2);
		PutBig16(out, 20);
		out += table;
		out += '\x01';
		out += std::string(15, '\0');
		out += '\0'; // the one symbol: DC category 0, or the end of the block
	}
	out += std::string("\xFF\xDA", 2);
	PutBig16(out, 8);
	out += std::string("\x01\x01\x00\x00\x3F\x00", 6);
	// Partial blocks at the edges count as whole ones. 16000x12000 gives 2000 * 1500 = 3000000
	// blocks, at two bits each 750000 bytes.
	const uint64_t blocks = uint64_t((width + 7) / 8) * ((height + 7) / 8);
	out += std::string(size_t((blocks * 2 + 7) / 8), '\0');
	out += std::string("\xFF\xD9", 2);
	return out;
}

} // namespace

bool WriteMjpegAvi(const std::string &path, unsigned width, unsigned height)
{
	const std::string frame = GreyJpeg(width, height);
	std::string avih;
	for (uint32_t value : {1000000u, uint32_t(frame.size()), 0u, 0x10u, 1u, 0u, 1u,
			       uint32_t(frame.size()), width, height, 0u, 0u, 0u, 0u})
		Put32(avih, value);
	std::string strh = "vidsMJPG";
	for (uint32_t value : {0u, 0u, 0u, 1u, 1u, 0u, 1u, uint32_t(frame.size()), 0xFFFFFFFFu, 0u})
		Put32(strh, value);
	Put16(strh, 0);
	Put16(strh, 0);
	Put16(strh, width & 0xFFFF);
	Put16(strh, height & 0xFFFF);
	std::string strf;
	Put32(strf, 40);
	Put32(strf, width);
	Put32(strf, height);
	Put16(strf, 1);
	Put16(strf, 24);
	strf += "MJPG";
	for (uint32_t value : {width * height * 3, 0u, 0u, 0u, 0u})
		Put32(strf, value);

	const std::string header =
	    List("hdrl", Chunk("avih", avih) +
			     List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
	const std::string movi = List("movi", Chunk("00dc", frame));
	std::string index = "00dc";
	// The offset 4 counts from the "movi" kind, so it skips those four letters and lands on the
	// frame's chunk.
	Put32(index, 0x10);
	Put32(index, 4);
	Put32(index, uint32_t(frame.size()));
	const std::string riff = Chunk("RIFF", "AVI " + header + movi + Chunk("idx1", index));

	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file.write(riff.data(), std::streamsize(riff.size()));
	return bool(file);
}
