#pragma once

#include "TestPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct BeautyGlContext;

// A beauty handle and the library's GL context, with every level at zero and the
// colour look "origin", for tests that render.
class BeautyRenderFixture : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Renders an I420 picture to I420 with the handle's current settings.
	TestPicture Render(const TestPicture &picture);
	// One beauty level (1 blur .. 5 filter level) set, the picture rendered, the level
	// back at zero.
	TestPicture RenderWith(int type, int value, const TestPicture &picture);

	void *handle = nullptr;
	BeautyGlContext *context = nullptr;
};

// Four bytes per pixel in the byte order R, G, B, A (or B, G, R, A), alpha a ramp.
std::vector<uint8_t> ToPacked(const TestPicture &picture, bool bgra);
