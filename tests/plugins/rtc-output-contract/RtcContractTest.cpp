// The contract's records and calldata as both sides read them.

#include <RtcOutputContract.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(PlaybackDeviceRecord, KeepsShortTextsWhole)
{
	PlaybackDeviceRecord record("Speakers (USB)", "usb-42");
	EXPECT_STREQ(record.name, "Speakers (USB)");
	EXPECT_STREQ(record.id, "usb-42");
	// A null text is stored as an empty one.
	PlaybackDeviceRecord empty(nullptr, "");
	EXPECT_STREQ(empty.name, "");
	EXPECT_STREQ(empty.id, "");
}

TEST(PlaybackDeviceRecord, CutsLongTextsAt511BytesWithoutOverflow)
{
	struct Guarded {
		PlaybackDeviceRecord record;
		char after[16];
	} guarded;
	memset(guarded.after, 'Z', sizeof(guarded.after));

	std::string longName(600, 'n'), longId(4000, 'i');
	guarded.record = PlaybackDeviceRecord(longName.c_str(), longId.c_str());
	EXPECT_EQ(strlen(guarded.record.name), 511u);
	EXPECT_EQ(strlen(guarded.record.id), 511u);
	for (char c : guarded.after)
		EXPECT_EQ(c, 'Z');
}

TEST(PlaybackDeviceRecord, NeverEndsOnHalfACharacter)
{
	// 510 ASCII bytes, then a three-byte character that would straddle the limit.
	std::string name = std::string(510, 'a') + "\xE6\x89\xAC" + "tail";
	PlaybackDeviceRecord record(name.c_str(), "id");
	// The character would need bytes 511 to 513. It is dropped whole, so the text ends at 510
	// instead of keeping one stray byte of it.
	EXPECT_EQ(strlen(record.name), 510u);
	// One that fits ends exactly at the limit.
	std::string fits = std::string(508, 'a') + "\xE6\x89\xAC" + "tail";
	PlaybackDeviceRecord whole(fits.c_str(), "id");
	// 508 + 3 = 511, so the character stays and only the tail is cut.
	EXPECT_EQ(strlen(whole.name), 511u);
}

TEST(ChannelCount, FromSpeakerLayout)
{
	// Indexed by the speaker layout's number, which is also its channel count where the layout
	// exists. There is no layout 7, and 9 and -1 lie outside the range, so these give 0.
	const int expected[] = {0, 1, 2, 3, 4, 5, 6, 0, 8, 0};
	for (int layout = 0; layout < 10; ++layout)
		EXPECT_EQ(RtcOutput::ChannelCount(layout), expected[layout]) << layout;
	EXPECT_EQ(RtcOutput::ChannelCount(-1), 0);
}

// Finds an item's stored size by trial, because calldata_get_data succeeds only when the asked
// size equals the stored one. The buffer has eight bytes, enough for the largest size tried. A
// text of another length falls through and is measured with its terminator, and an absent item
// gives 0.
size_t StoredSize(calldata_t *data, const char *name)
{
	// Every item is stored as its size followed by its bytes.
	for (size_t size : {size_t(1), size_t(8), size_t(4)}) {
		long long buffer = 0;
		if (calldata_get_data(data, name, &buffer, size))
			return size;
	}
	const char *text = nullptr;
	return calldata_get_string(data, name, &text) && text ? strlen(text) + 1 : 0;
}

TEST(EventCall, StoresCallbackUidAndParamWithTheirSizes)
{
	RtcOutput::EventCall joined(InteractEvent::RemoteUserJoinLeave);
	joined.Uid("guest-7").Param(true);
	EXPECT_EQ(calldata_int(joined.Data(), "callback"), 2);
	EXPECT_EQ(StoredSize(joined.Data(), "callback"), 8u);
	EXPECT_STREQ(calldata_string(joined.Data(), "uid"), "guest-7");
	// A bool param takes one byte and an integer eight. A reader has to ask for the type that was
	// written, since a size that does not match reads as absent.
	EXPECT_EQ(StoredSize(joined.Data(), "param"), 1u);
	EXPECT_TRUE(calldata_bool(joined.Data(), "param"));

	RtcOutput::EventCall quality(InteractEvent::NetworkQuality);
	quality.Param(int64_t(3));
	EXPECT_EQ(StoredSize(quality.Data(), "param"), 8u);
	EXPECT_EQ(calldata_int(quality.Data(), "param"), 3);
	const char *uid = nullptr;
	// An event without a user leaves uid out altogether, so a handler must cope with the lookup
	// failing.
	EXPECT_FALSE(calldata_get_string(quality.Data(), "uid", &uid));

	// A new code on the same calldata keeps the param until it is set again.
	quality.Code(InteractEvent::ConnectionState).Param(int64_t(1));
	EXPECT_EQ(calldata_int(quality.Data(), "callback"), 4);
	EXPECT_EQ(calldata_int(quality.Data(), "param"), 1);
}

TEST(Procedures, DeclarationsNameTheCalls)
{
	const RtcOutput::Procedure all[] = {
		RtcOutput::Proc::SetUserView,         RtcOutput::Proc::SetUserStreamType,
		RtcOutput::Proc::SetClientRole,       RtcOutput::Proc::ResetVideoEncoder,
		RtcOutput::Proc::MuteLocalAudioStream, RtcOutput::Proc::MuteLocalVideoStream,
		RtcOutput::Proc::MuteAllRemoteVideoStream, RtcOutput::Proc::UpdateStreamMixLayout,
		RtcOutput::Proc::SetMixLayoutMode,    RtcOutput::Proc::EnumPlaybackDevices,
		RtcOutput::Proc::SetPlaybackDevice,   RtcOutput::Proc::PlaybackVolume,
		RtcOutput::Proc::SetPlaybackVolume,   RtcOutput::Proc::PlaybackDeviceMute,
		RtcOutput::Proc::MutePlaybackDevice};
	// Ties the list above to the contract's count, so a procedure that is counted but not listed
	// here fails the test.
	EXPECT_EQ(sizeof(all) / sizeof(all[0]), RtcOutput::ProcedureCount);
	// OBS takes a procedure's name from its declaration when it is registered, while callers use
	// the name field. If the two differed, the call would not find its handler.
	for (const auto &procedure : all)
		EXPECT_EQ(std::string(procedure.declaration),
			  std::string("void ") + procedure.name + "()");
}

} // namespace
