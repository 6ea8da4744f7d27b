/*
 * Builds a grey PNG by hand: zlib compresses one row buffer over and over, and the result is
 * wrapped in the header, data and end chunks and written in one go. Only the compressed data grows
 * in memory, so tests can watch the peak memory figure, also read here, for what a reader of the
 * picture costs.
 */
#include "LargePicture.h"

#include <QFile>

#include <zlib.h>

#include <sys/resource.h>

#include <cstdint>
#include <vector>

namespace
{

void Put32(QByteArray &out, uint32_t value)
{
	// Highest byte first, as PNG wants it: 8192 is 0x2000 and goes out as 00 00 20 00.
	out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

void Chunk(QByteArray &out, const char *tag, const QByteArray &data)
{
	// The length counts the data alone, while the checksum covers the tag and the data.
	Put32(out, uint32_t(data.size()));
	const QByteArray tagged = QByteArray(tag, 4) + data;
	out += tagged;
	Put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(tagged.constData()),
				  uInt(tagged.size()))));
}

} // namespace

const TextureEdgeSize textureEdgeSizes[4] = {
    {8192, 32, true},
    {32, 8192, true},
    {8193, 32, false},
    {32, 8193, false},
};

bool WriteLargePicture(const QString &path, int width, int height, int shade)
{
	if (width <= 0 || height <= 0)
		return false;
	z_stream stream = {};
	if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
		return false;
	std::vector<unsigned char> row(size_t(width) + 1, static_cast<unsigned char>(shade));
	row[0] = 0; // no filter
	QByteArray body;
	std::vector<unsigned char> out(1 << 16);
	// One turn more than there are rows: for a height of 32, turns 0 to 31 feed rows and turn 32
	// feeds nothing and finishes the stream.
	for (int y = 0; y <= height; ++y) {
		const bool last = y == height;
		stream.next_in = last ? nullptr : row.data();
		stream.avail_in = last ? 0 : uInt(row.size());
		do {
			stream.next_out = out.data();
			stream.avail_out = uInt(out.size());
			deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
			body.append(reinterpret_cast<const char *>(out.data()),
				    int(out.size() - stream.avail_out));
		} while (stream.avail_out == 0);
	}
	deflateEnd(&stream);

	QByteArray png("\x89PNG\r\n\x1a\n", 8);
	QByteArray header;
	Put32(header, uint32_t(width));
	Put32(header, uint32_t(height));
	// Eight bits a sample, greyscale, then the standard compression and filter methods, not
	// interlaced.
	header.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
	Chunk(png, "IHDR", header);
	Chunk(png, "IDAT", body);
	Chunk(png, "IEND", QByteArray());
	QFile file(path);
	return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

long long PeakResidentBytes()
{
	rusage usage = {};
	getrusage(RUSAGE_SELF, &usage);
	// Linux gives ru_maxrss in kilobytes.
	return static_cast<long long>(usage.ru_maxrss) * 1024;
}
