#include "RemotePicture.h"

#include "GlyphPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

uint32_t Rgb(double r, double g, double b)
{
	auto channel = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
	return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// A hue per user, so two tiles never look alike.
double UserHue(const std::string &userId)
{
	// FNV-1a over the id's bytes: the same id gets the same hue in every run.
	uint32_t hash = 2166136261u;
	for (unsigned char c : userId)
		hash = (hash ^ c) * 16777619u;
	return (hash % 360) / 360.0;
}

void HueToRgb(double hue, double value, double *r, double *g, double *b)
{
	// The hue circle is cut into six sectors, with x as the channel that ramps within one. Hue 0.5
	// gives h = 3 and x = 1, so row 3 yields (0, 1, 1), cyan.
	double h = std::fmod(hue, 1.0) * 6.0;
	double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
	double c[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
	int i = std::clamp(int(h), 0, 5);
	*r = c[i][0] * value;
	*g = c[i][1] * value;
	*b = c[i][2] * value;
}

// The id across the middle, as large as fits.
void DrawCentred(uint32_t *pixels, int width, int height, const std::string &text, int size,
		 int baseline, uint32_t rgb, GlyphPainter &glyphs)
{
	int textWidth = glyphs.Measure(text, size);
	// Each step takes a quarter off, for example 96, 72, 54, 40. At 10 it stops even if the text
	// is still too wide; the left edge is then held at 4 and Draw clips the rest.
	while (size > 10 && textWidth > width * 9 / 10) {
		size = std::max(10, size * 3 / 4);
		textWidth = glyphs.Measure(text, size);
	}
	glyphs.Draw(pixels, width, height, std::max(4, (width - textWidth) / 2), baseline, size, text,
		    rgb);
}

} // namespace

void PaintRemotePicture(uint32_t *pixels, int width, int height, const RemotePictureState &state,
			GlyphPainter &glyphs)
{
	const int idSize = std::clamp(height / 6, 12, 96);
	const int labelSize = std::clamp(height / 18, 10, 28);

	if (!state.live || state.videoMuted) {
		std::fill(pixels, pixels + size_t(width) * height, Rgb(0.07, 0.07, 0.08));
		DrawCentred(pixels, width, height, state.userId, idSize, height / 2,
			    Rgb(0.55, 0.55, 0.58), glyphs);
		DrawCentred(pixels, width, height, state.live ? "video off" : "no video", labelSize,
			    height / 2 + idSize, Rgb(0.4, 0.4, 0.43), glyphs);
		return;
	}

	double hue = UserHue(state.userId);
	double r0, g0, b0;
	HueToRgb(hue, 1.0, &r0, &g0, &b0);
	// Muted toward grey, as a camera picture is.
	r0 = 0.35 + 0.55 * r0, g0 = 0.35 + 0.55 * g0, b0 = 0.35 + 0.55 * b0;
	const double t = state.seconds;
	// The centre runs from -0.2 to 1.2 in 5.6 seconds. Starting and ending outside the picture
	// hides the jump back, since the band has faded to about 4 percent at the edge by then.
	const double bandX = std::fmod(t * 0.25, 1.4) - 0.2; // sweeps left to right
	const double ballX = 0.5 + 0.35 * std::cos(t * 1.3), ballY = 0.5 + 0.3 * std::sin(t * 1.7);
	const double ballR = 0.08 * std::min(width, height);
	// The band depends on the column alone, so its exponential is computed once per column instead
	// of once per pixel.
	std::vector<double> band(width);
	for (int x = 0; x < width; ++x) {
		double d = (double(x) / width - bandX) * 9.0;
		band[x] = std::exp(-d * d);
	}
	for (int y = 0; y < height; ++y) {
		double fy = double(y) / height;
		uint32_t *row = pixels + size_t(y) * width;
		for (int x = 0; x < width; ++x) {
			double fx = double(x) / width;
			double shade = 0.22 + 0.25 * (1.0 - fy);
			// fmod keeps the sign of its first operand, so as t grows the result turns negative:
			// -0.8 has to become 0.2 for the half-and-half test to hold.
			double stripe = std::fmod(fx * 6.0 + fy * 3.0 - t * 0.8, 1.0);
			if (stripe < 0)
				stripe += 1.0;
			shade += stripe < 0.5 ? 0.06 : 0.0;
			double dx = x - ballX * width, dy = y - ballY * height;
			double ball = dx * dx + dy * dy < ballR * ballR ? 0.45 : 0.0;
			double light = shade + 0.35 * band[x] + ball;
			double glow = band[x] * 0.2;
			row[x] = Rgb(r0 * light + glow, g0 * light + glow, b0 * light + glow);
		}
	}

	DrawCentred(pixels, width, height, state.userId, idSize, height / 2 + idSize / 3,
		    Rgb(1, 1, 1), glyphs);
	char label[64];
	// 75.9 seconds are shown as 01:15.
	int total = int(t);
	snprintf(label, sizeof(label), "%s  %02d:%02d", state.mediaType == 2 ? "screen" : "camera",
		 total / 60, total % 60);
	glyphs.Draw(pixels, width, height, labelSize / 2 + 4, height - labelSize / 2 - 4, labelSize,
		    label, Rgb(0.92, 0.92, 0.95));
}
