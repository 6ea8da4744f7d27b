/*
 * Prepares the local service before the base fixture.
 */
#include "RoomServiceFixture.h"
#include "HttpTask.h"

void RoomServiceFixture::SetUp()
{
	// A failure returns here, skipping the base setup.
	ASSERT_TRUE(service.IsAvailable()) << service.Problem().toStdString();
	service.Reset();
	HttpTask::SetCaBundlePath(service.CaPath());
	RoomFixture::SetUp();
}
