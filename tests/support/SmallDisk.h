#pragma once

#include <QString>

// A small file system of its own (a tmpfs of a few pages) mounted over an empty folder, for
// this test process and its children only, which can be filled to the last byte: saves on
// it fail as they do on a full disk. Mounting needs root or a user namespace of our own;
// where neither is there, Mounted() is false and Problem() says why.
class SmallDisk
{
public:
	explicit SmallDisk(const QString &folder, int kilobytes = 64);
	~SmallDisk();
	SmallDisk(const SmallDisk &) = delete;
	SmallDisk &operator=(const SmallDisk &) = delete;

	bool Mounted() const { return mounted; }
	const QString &Problem() const { return problem; }
	// Takes every byte that is left; false when some stayed free.
	bool Fill();
	// Gives the bytes Fill took back.
	void Free();

private:
	QString folder;
	QString filler;
	QString problem;
	bool mounted = false;
};
