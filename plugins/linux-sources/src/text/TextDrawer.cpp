/*
 * Hands text styles to a worker thread and keeps its newest finished picture until it is taken.
 * One mutex guards the shared state, and rasterizing happens outside it. Work is pending whenever
 * the two serials differ.
 */
#include "TextDrawer.h"

#include <pthread.h>

TextDrawer::~TextDrawer()
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		stopping = true;
	}
	wake.notify_all();
	if (thread.joinable())
		thread.join();
}

void TextDrawer::DrawNow(const TextStyle &style)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		asked = style;
		hasAsked = true;
		// Equal serials mark this style as already handled, so a worker started later does not
		// draw it again.
		drawingSerial = ++askedSerial;
	}
	Keep(RasterizeText(style));
}

void TextDrawer::Ask(const TextStyle &style)
{
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (hasAsked && style == asked)
			return;
		asked = style;
		hasAsked = true;
		++askedSerial;
		if (!thread.joinable())
			thread = std::thread(&TextDrawer::Run, this);
	}
	wake.notify_one();
}

bool TextDrawer::TakePicture(QImage &taken)
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!hasPicture)
		return false;
	taken.swap(picture);
	picture = QImage();
	hasPicture = false;
	return true;
}

long long TextDrawer::Drawn()
{
	std::lock_guard<std::mutex> lock(mutex);
	return drawn;
}

void TextDrawer::Keep(QImage drawnPicture)
{
	std::lock_guard<std::mutex> lock(mutex);
	picture.swap(drawnPicture);
	hasPicture = true;
	++drawn;
}

void TextDrawer::Run()
{
	pthread_setname_np(pthread_self(), "text drawer");
	std::unique_lock<std::mutex> lock(mutex);
	for (;;) {
		// If serials 3 and 4 are asked for while 2 is being drawn, the next pass draws 4 and skips
		// 3.
		wake.wait(lock, [this] { return stopping || drawingSerial != askedSerial; });
		if (stopping)
			return;
		const TextStyle style = asked;
		drawingSerial = askedSerial;
		lock.unlock();
		QImage drawnPicture = RasterizeText(style);
		Keep(std::move(drawnPicture));
		lock.lock();
	}
}
