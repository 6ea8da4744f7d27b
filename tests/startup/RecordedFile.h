#pragma once

#include <QImage>
#include <QString>

#include <string>

// A recording read back as a player reads it, through libavformat and libavcodec.
struct RecordedFile {
	std::string error; // empty when the whole file was read
	double videoSeconds = 0; // from the first video packet's time to the last one's end
	int decodedFrames = 0;
	QImage middleFrame; // the picture 2.5 seconds in, every other pixel
};

RecordedFile ReadRecordedFile(const QString &path);
