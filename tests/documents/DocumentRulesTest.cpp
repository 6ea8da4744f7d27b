/*
 * Checks the document rules that need no room or service: each function gets its whole input as
 * arguments and its result is compared with an exact value. Messages are compared as complete
 * text, so member order, spacing and escaping are part of what callers can rely on. Malformed
 * input is expected to give an empty text, an empty list or a default value. The tests share
 * nothing but a constant and can run in any order.
 */
#include "DocumentAnnouncement.h"
#include "DocumentListing.h"
#include "DocumentPageFiles.h"
#include "DocumentSliceMessages.h"
#include "DocumentUploadRules.h"
#include "JsonRef.h"
#include "PlayerMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{

// The 64-bit type keeps the products below from overflowing an int: 2560 * MiB is 2684354560,
// above the 32-bit signed limit.
const int64_t MiB = 1024 * 1024;

TEST(DocumentRules, PartSizeAndThreadsFollowTheFileSize)
{
	// The rows sit on both sides of each change in thread count: one thread up to exactly 1 MiB,
	// two from one byte more, three from 101 MiB. Part size grows separately, which holds down the
	// number of parts: 550 MiB in 5 MiB parts makes 110, and 2560 MiB in 20 MiB parts makes 128.
	struct Case {
		int64_t size;
		uint64_t partSize;
		uint32_t threads;
	} cases[] = {
	    {0, MiB, 1},
	    {MiB, MiB, 1},
	    {MiB + 1, MiB, 2},
	    {100 * MiB + MiB - 1, MiB, 2},
	    {101 * MiB, MiB, 3},
	    {150 * MiB, MiB, 3},
	    {550 * MiB, 5 * MiB, 3},
	    {1024 * MiB + MiB - 1, 10 * MiB, 3},
	    {1025 * MiB, 10 * MiB, 3},
	    {2560 * MiB, 20 * MiB, 3},
	};
	for (const Case &c : cases) {
		UploadPartPlan plan = PlanUploadParts(c.size);
		EXPECT_EQ(plan.partSize, c.partSize) << c.size;
		EXPECT_EQ(plan.threads, c.threads) << c.size;
	}
}

TEST(DocumentRules, StorageEndpointIsAlwaysHttps)
{
	// A bare host gets the https prefix, a lower-case http scheme is replaced, and an https one is
	// kept without doubling it. The scheme is compared with case.
	struct Case {
		const char *given, *used;
	} cases[] = {
	    {"oss.example.com", "https://oss.example.com"},
	    {"127.0.0.1:9443", "https://127.0.0.1:9443"},
	    {"http://oss.example.com", "https://oss.example.com"},
	    {"https://oss.example.com", "https://oss.example.com"},
	    {"HTTP://oss.example.com", "https://HTTP://oss.example.com"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(NormalizeStorageEndpoint(c.given), c.used) << c.given;
}

TEST(DocumentRules, PageImageNamesStayPlain)
{
	// The last segment of the URL is kept when it is a plain .jpeg name, even for a thumbnail, and
	// a backslash separates segments like a slash. Otherwise the name is built from the fileId,
	// the index padded to four digits and "_s" for a thumbnail: page3.png with index 3 becomes
	// ab12_0003.jpeg. A fileId that could leave the folder, such as "../up", is replaced by "~"
	// and 32 hex digits.
	struct Case {
		const char *url, *fileId;
		int index;
		bool thumbnail;
		const char *name;
	} cases[] = {
	    {"https://h/p/ab12_0003.jpeg", "ab12", 3, false, "ab12_0003.jpeg"},
	    {"https://h/p/cover.jpeg", "ab12", 0, true, "cover.jpeg"},
	    {"https://h/p/page3.png", "ab12", 3, false, "ab12_0003.jpeg"},
	    {"https://h/p/page3.png", "ab12", 3, true, "ab12_0003_s.jpeg"},
	    {"https://h/p/.jpeg", "ab12", 1, false, "ab12_0001.jpeg"},
	    {"https://h/p/..\\..\\x.jpeg", "ab12", 2, false, "x.jpeg"},
	    {"https://h/p/a%2F..%2Fb.jpeg", "ab12", 2, true, "ab12_0002_s.jpeg"},
	    {"https://h/p/x.png", "../up", 0, false, "~8c722b8ae2c9de45ac85aeea414c5d8c_0000.jpeg"},
	    {"https://h/p/x.jpg", "f", 4, false, "f_0004.jpeg"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(PageImageName(c.url, c.fileId, c.index, c.thumbnail), c.name) << c.url;
	// Percent-encoding normally leaves dots alone, but a path reads these two names as
	// directories, so their dots are encoded as well. An empty name stays empty.
	EXPECT_EQ(SafeFileName("."), "%2E");
	EXPECT_EQ(SafeFileName(".."), "%2E%2E");
	EXPECT_EQ(SafeFileName("a b/c"), "a%20b%2Fc");
	EXPECT_EQ(SafeFileName(""), "");
}

TEST(DocumentRules, AnnouncementsKeepTheirMemberOrder)
{
	// The whiteboard has no file behind it: autoId is 0 and the three file members are left out.
	EXPECT_EQ(MakeWhiteboardAnnouncement(3, 1),
		  "{\"autoId\": 0, \"pageId\": 3, \"stepId\": 1, \"master\": false}");
	EXPECT_EQ(MakeDocumentAnnouncement({12, 2, 5, true}, "f1", "Lesson \"1\".pdf", 9),
		  "{\"autoId\": 12, \"pageId\": 2, \"stepId\": 5, \"master\": true, \"fileId\": "
		  "\"f1\", \"fileName\": \"Lesson \\\"1\\\".pdf\", \"totalPages\": 9}");
	// The byte 0xff is not valid UTF-8, so the file name comes out empty while the rest of the
	// announcement survives.
	EXPECT_EQ(MakeDocumentAnnouncement({1, 0, 0, false}, "f", "\xff", 1),
		  "{\"autoId\": 1, \"pageId\": 0, \"stepId\": 0, \"master\": false, \"fileId\": "
		  "\"f\", \"fileName\": \"\", \"totalPages\": 1}");
}

TEST(DocumentRules, ListElementsAreReadLeniently)
{
	// The null element is skipped, so f5 lands at index 0. Within an element a wrong type costs
	// only that value: the number 3 drops out of images, and a string in place of the smallImages
	// array gives an empty list.
	JsonRef reply = JsonRef::Load(R"({"status": "success", "data": [
		null,
		{"autoId": 5, "id": "f5", "name": "A.pdf", "type": "common", "totalPage": 2,
		 "status": "normal", "images": ["i0", 3, "i1"], "smallImages": "none"},
		{"autoId": "6", "id": "f6", "status": "waitConvert"}]})");
	std::vector<DocumentListing> listed = ParseDocumentList(reply.get());
	ASSERT_EQ(listed.size(), 2u);
	EXPECT_EQ(listed[0].autoId, 5);
	EXPECT_EQ(listed[0].fileName, "A.pdf");
	EXPECT_EQ(listed[0].images, (std::vector<std::string>{"i0", "i1"}));
	EXPECT_TRUE(listed[0].smallImages.empty());
	EXPECT_FALSE(listed[0].waitConvert);
	// The autoId "6" is a string, which is not converted but read as 0.
	EXPECT_EQ(listed[1].autoId, 0);
	EXPECT_TRUE(listed[1].waitConvert);

	// An object where the array belongs counts as no documents, even with a success status.
	JsonRef noData = JsonRef::Load(R"({"status": "success", "data": {"id": "x"}})");
	EXPECT_TRUE(ParseDocumentList(noData.get()).empty());
}

TEST(DocumentSlices, OpenAndStartMessages)
{
	EXPECT_EQ(MakeSliceOpenMessage("c1", "sess", "u9", 12, 3, 1, 2500),
		  "{\"EVENT\": \"onSliceOpen\", \"docType\": 1, \"roomId\": \"c1\", \"sessionId\": "
		  "\"sess\", \"userId\": \"u9\", \"emitMode\": 1, \"data\": {\"autoId\": 12, "
		  "\"pageId\": 3, \"step\": 1, \"timeStamp\": 2500}}");
	// Unlike the open message, the start takes no time: its timeStamp is 0 and sits at the top
	// level, not inside data.
	EXPECT_EQ(MakeSliceStartMessage("c1", "sess", "s1", "u9", 12, 3, 1),
		  "{\"EVENT\": \"onSliceStart\", \"docType\": 1, \"roomId\": \"c1\", \"sessionId\": "
		  "\"sess\", \"streamName\": \"s1\", \"userId\": \"u9\", \"timeStamp\": 0, "
		  "\"version\": \"2.0\", \"data\": {\"autoId\": 12, \"pageId\": 3, \"step\": 1, "
		  "\"isCamClosed\": 0}}");
}

TEST(DocumentSlices, PageMessagesAreStampedOrDropped)
{
	// A message is sent only if it is a JSON object whose data is an object too; a missing EVENT
	// does not matter. An existing timeStamp is overwritten, so 1 becomes 2500, and only
	// onSliceControl gains an emitMode.
	struct Case {
		const char *page, *sent;
		bool control;
	} cases[] = {
	    {R"({"EVENT": "onSliceControl", "data": {"pageId": 2}})",
	     "{\"EVENT\": \"onSliceControl\", \"data\": {\"pageId\": 2, \"timeStamp\": 2500}, "
	     "\"emitMode\": 1}",
	     true},
	    {R"({"EVENT": "onSliceDraw", "data": {"timeStamp": 1}})",
	     "{\"EVENT\": \"onSliceDraw\", \"data\": {\"timeStamp\": 2500}}", false},
	    {R"({"data": {}})", "{\"data\": {\"timeStamp\": 2500}}", false},
	    {R"({"EVENT": "onSliceControl"})", "", false},
	    {R"({"EVENT": "onSliceControl", "data": 3})", "", false},
	    {"not json", "", false},
	    {"[1, 2]", "", false},
	};
	for (const Case &c : cases) {
		// Starting from true shows that the function also writes false when it drops a message.
		bool control = true;
		EXPECT_EQ(StampSliceControlMessage(c.page, 2500, control), c.sent) << c.page;
		EXPECT_EQ(control, c.control) << c.page;
	}
}

TEST(DocumentRules, DocumentSuffixesAreWholeAndOfAnyCase)
{
	// The whole suffix has to match, so a beginning such as "pp", a trailing space or a further
	// extension is refused.
	struct Case {
		const char *suffix;
		bool accepted;
	} cases[] = {
	    {"pptx", true}, {"PPTX", true}, {"Pdf", true},  {"jpeg", true}, {"TIF", true},
	    {"webp", true}, {"pp", false},  {"ppt ", false}, {"", false},	  {"pptx.exe", false},
	    {"gif", false}, {"txt", false}, {"x", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(IsDocumentSuffix(c.suffix), c.accepted) << '"' << c.suffix << '"';
}

TEST(PlayerMessages, EachMessageKeepsItsMembersInOrder)
{
	// This object has to reappear complete and in the same order under "data" in the sliceStart
	// case below.
	JsonRef start(MakeSliceStartObject("c1", "sess", "s1", "u9", 12, 3, 1));
	struct Case {
		std::string built;
		const char *text;
	} cases[] = {
	    {MakeChangeUserText("teacher", "Teacher \"A\"", "Ann", "u9"),
	     "{\"slideEvent\": \"changeUserMsg\", \"type\": \"teacher\", \"actor\": \"Teacher "
	     "\\\"A\\\"\", \"user\": {\"nick\": \"Ann\", \"userId\": \"u9\"}}"},
	    {MakeAllowPaintText(true),
	     "{\"slideEvent\": \"allowToControlPPTOrPaint\", \"canEditPaint\": true}"},
	    {MakeAllowSpeakerText(false),
	     "{\"slideEvent\": \"allowToControlPPTOrPaint\", \"speaker\": false}"},
	    {MakeChangePPTText(7, 2, 1), "{\"slideEvent\": \"changePPT\", \"autoId\": 7, "
					 "\"index\": 2, \"step\": 1, \"docType\": 1, "
					 "\"toSend\": false}"},
	    {MakeChangeSlideText(4), "{\"slideEvent\": \"changeSlide\", \"index\": 4, "
				     "\"toSend\": true}"},
	    {MakeSliceStartText(start.get()),
	     "{\"slideEvent\": \"sliceStart\", \"data\": {\"EVENT\": \"onSliceStart\", "
	     "\"docType\": 1, \"roomId\": \"c1\", \"sessionId\": \"sess\", \"streamName\": "
	     "\"s1\", \"userId\": \"u9\", \"timeStamp\": 0, \"version\": \"2.0\", "
	     "\"data\": {\"autoId\": 12, \"pageId\": 3, \"step\": 1, \"isCamClosed\": 0}}}"},
	    {MakeSetSessionIdText("sess-7"),
	     "{\"slideEvent\": \"setSessionId\", \"data\": \"sess-7\"}"},
	    {MakeZoomPPTText("back-size"), "{\"slideEvent\": \"zoomPPT\", \"type\": \"back-size\"}"},
	    {MakeSocketEventText(R"({"EVENT":"onSliceControl","data":{"pageId":2}})"),
	     "{\"slideEvent\": \"socketEvent\", \"data\": {\"EVENT\": \"onSliceControl\", "
	     "\"data\": {\"pageId\": 2}}}"},
	    {MakeSocketEventText(R"({"EVENT":"onSliceControl","note":"a\u0000b"})"),
	     "{\"slideEvent\": \"socketEvent\", \"data\": {\"EVENT\": \"onSliceControl\", "
	     "\"note\": \"a\\u0000b\"}}"},
	    {MakeSocketEventText("not json"), ""},
	    {MakeSocketEventText(R"({"a": 1, "a": 2})"), ""},
	    {MakeOpenPopAnswerText("p1", true),
	     "{\"slideEvent\": \"openPop\", \"id\": \"p1\", \"result\": 0}"},
	    {MakeOpenPopAnswerText("p1", false),
	     "{\"slideEvent\": \"openPop\", \"id\": \"p1\", \"result\": 1}"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.built, c.text);
}

TEST(PlayerMessages, ThePlayerPageAddressLetsOnlyTheMasterDraw)
{
	EXPECT_EQ(MakePlayerPageUrl("player.example:8443", 1, "4.3.1", 1700000000123),
		  "https://player.example:8443/resp/ppt-h5/latest/page/pptForClient.html"
		  "?canEditPaint=1&version=4.3.1&ts=1700000000123");
	// The closing "&" in the searched text makes sure the value is exactly 2 and not a longer
	// number starting with 2.
	for (int role : {0, 2, 4, 7})
		EXPECT_NE(MakePlayerPageUrl("h", role, "4.3.1", 5).find("?canEditPaint=2&"),
			  std::string::npos)
		    << role;
}

TEST(DocumentSlices, TimeStampCountsMillisecondsOfTheLive)
{
	// Both arguments are in nanoseconds, the current time first and the start second: a difference
	// of 2500000000 gives 2500 ms.
	EXPECT_EQ(SliceTimeStamp(2500000000ull + 7000000000ull, 7000000000ull), 2500u);
	// Part of a millisecond is cut off, so 999999 ns gives 0.
	EXPECT_EQ(SliceTimeStamp(7000999999ull, 7000000000ull), 0u);
	// A time before the start gives 0, where a plain unsigned subtraction would wrap to a huge
	// value.
	EXPECT_EQ(SliceTimeStamp(5, 7000000000ull), 0u);
}

} // namespace
