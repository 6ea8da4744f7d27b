/*
 * Checks how a source row's title is picked by source kind and how a scene's number enters its
 * name.
 */
#include "SourceRows.h"

#include <gtest/gtest.h>

namespace
{

TEST(SourceRowText, ItemTitlesByKind)
{
	// Media takes what follows the file's last slash, and an empty or null path gives an empty
	// title, not "Media". Window captures keep what follows the last colon, so "ends with:" gives
	// nothing. Other kinds return the name unchanged.
	const struct {
		const char *id;
		const char *name;
		const char *localFile;
		const char *title;
	} cases[] = {
	    {"ffmpeg_source", "Media", "/home/host/videos/lesson 1.mp4", "lesson 1.mp4"},
	    {"ffmpeg_source", "Media", "clip.mkv", "clip.mkv"},
	    {"ffmpeg_source", "Media", "", ""},
	    {"ffmpeg_source", "Media", nullptr, ""},
	    {"window_capture", "xterm:Terminal:notes", "", "notes"},
	    {"window_capture", "Plain title", "", "Plain title"},
	    {"window_capture", "ends with:", "", ""},
	    {"image_source", "a/b:c", "/x/y.png", "a/b:c"},
	    {"text_gdiplus", "Caption", nullptr, "Caption"},
	    {"dshow_input", "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4", nullptr,
	     "\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(SourceItemTitle(c.id, c.name, c.localFile), QString::fromUtf8(c.title))
		    << c.id << " " << c.name;
}

TEST(SourceRowText, SceneNamesAlwaysCarryTheirNumber)
{
	EXPECT_EQ(NumberedSceneName("Scene %1", 3), "Scene 3");
	EXPECT_EQ(NumberedSceneName("%1. scene", 12), "12. scene");
	// A locale text without "%1" must not give every scene the same name.
	EXPECT_EQ(NumberedSceneName("Scene", 2), "Scene 2");
	// Even an empty pattern has to yield different names for scenes 1 and 2.
	EXPECT_NE(NumberedSceneName("", 1), NumberedSceneName("", 2));
}

} // namespace
