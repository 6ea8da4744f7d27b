#pragma once

#include "LocalService.h"
#include "RoomFixture.h"

// A fresh room client against the local service, reset for the test, whose CA the HTTP
// client trusts.
class RoomServiceFixture : public RoomFixture
{
protected:
	void SetUp() override;

	LocalService service;
};
