#pragma once

// What every vendor's host output does in the local service's RTC room, written once over
// the vendor's room fixture F: CreateWithServiceCredentials(), Start(), Room(), Host(), its
// service, output, outputSignals and UpdateStreamMixLayout.

#include "RtcRoomSupport.h"
#include "RtcTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>
#include <obs.h>

#include <string>
#include <vector>

template <class F> class RtcRoomScenarios : public F
{
protected:
	// The room refuses the host's publish: the output stops with the connect failure and
	// says why, leaves the room with its push, and the next start goes live.
	void RefusedPublishStopsTheOutputAndSaysWhy()
	{
		this->service.Admin("POST", "/admin/rtc/settings",
				    QJsonObject{{"publish_result", QJsonArray{5001}}});
		ASSERT_TRUE(this->CreateWithServiceCredentials());
		ASSERT_TRUE(this->Start());
		ASSERT_TRUE(this->outputSignals->WaitForStop(8000))
		    << "the refused output waits on";
		EXPECT_EQ(this->outputSignals->Starts(), 0);
		EXPECT_TRUE(WaitUntil([&] { return this->Host().isEmpty(); }))
		    << "the host stays in the room";
		EXPECT_TRUE(this->Room()["pushes"].toObject().isEmpty());
		// One stop, after the leave too.
		EXPECT_EQ(this->outputSignals->StopCodes(),
			  std::vector<long long>{OBS_OUTPUT_CONNECT_FAILED});
		EXPECT_EQ(this->outputSignals->StopErrors(),
			  std::vector<std::string>{RtcOutput::StopReason::PublishRefused});

		ASSERT_TRUE(WaitUntil([&] { return this->Start(); }));
		ASSERT_TRUE(this->outputSignals->WaitForStart(8000))
		    << "the next start does not go live";
		EXPECT_TRUE(this->Host()["published"].toObject().contains("1"));
		obs_output_stop(this->output);
	}

	// The room drops the host, and a guest leaves before the host is back: the push the
	// host adds again mixes only the users still there.
	void PushAddedAgainMixesOnlyTheUsersStillThere(const QString &room, const QString &host,
						       const QString &guest)
	{
		ASSERT_TRUE(this->CreateWithServiceCredentials());
		ASSERT_TRUE(this->Start());
		ASSERT_TRUE(this->outputSignals->WaitForStart());
		GuestJoinsAndPublishes(this->service, room, guest);
		ASSERT_TRUE(WaitUntil([&] {
			return this->events.Params(InteractEvent::RemoteUserJoinLeave,
						   guest.toStdString()) == std::vector<int64_t>{0};
		}));
		this->UpdateStreamMixLayout({host.toStdString(), guest.toStdString()});
		ASSERT_TRUE(WaitUntil([&] {
			return MixUserIds(this->Room()["mixes"]
					      .toArray()
					      .last()
					      .toObject()["mix"]
					      .toObject()) == QStringList({host, guest});
		}));

		const QJsonObject again =
		    MixAddedAgainAfterAGuestLeftMeanwhile(this->service, room, guest);
		EXPECT_EQ(again["op"].toString(), "add");
		EXPECT_EQ(MixUserIds(again["mix"].toObject()).join(",").toStdString(),
			  host.toStdString());
		obs_output_stop(this->output);
	}
};
